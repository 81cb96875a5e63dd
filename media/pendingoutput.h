#pragma once

#include <QString>

// A file that a muxer writes under a hidden temporary name in the folder of
// its final path, with the final suffix kept so that the container is chosen
// from the name the same way. commit() puts the complete file under its name
// (replacing one there); until then nothing exists under that name, and a
// pending file that was not committed is removed when the object goes.
class PendingOutput
{
public:
    explicit PendingOutput(QString final_path);
    ~PendingOutput();
    PendingOutput(const PendingOutput &) = delete;
    PendingOutput &operator=(const PendingOutput &) = delete;

    // Creates the temporary file; false when its folder refuses it.
    bool open();
    // The temporary file to write; empty before open().
    QString path() const { return m_path; }
    QString final_path() const { return m_final; }
    // Syncs the written file to disk and renames it; false (the file removed)
    // when either fails.
    bool commit();
    // Removes the temporary file, if any.
    void discard();
    // Why open() or commit() failed, as the system says it; empty otherwise.
    QString failure() const { return m_failure; }

private:
    QString m_final;
    QString m_path;
    QString m_failure;
};
