#pragma once

#include "wzdownload_encode_data.h"

#include <QMetaObject>
#include <QObject>

#include <atomic>

// An export thread that exports nothing: its run waits, and the test makes it
// report frames, end or fail from inside that run, as the real one does.
class FakeExportThread : public WZDownload_encode_data
{
public:
    int runs() const { return m_runs; }
    bool waiting() const { return m_context.load() != nullptr; }

    void report(const QString &current, const QString &end)
    {
        post([this, current, end] { emit frame_downloaded_encoded(current, end); });
    }
    void message(const QString &text)
    {
        post([this, text] { emit generic_message(text); });
    }
    void succeed()
    {
        post([this] {
            emit WZDownload_encode_data::finished();
            quit();
        });
    }
    // A write that failed, as the real thread reports it: its cause, then the code.
    void fail_writing(const QString &cause)
    {
        post([this, cause] {
            emit write_failed(cause);
            emit error(-4);
            quit();
        });
    }
    void fail(int code)
    {
        post([this, code] {
            emit error(code);
            quit();
        });
    }

protected:
    void run() override
    {
        ++m_runs;
        QObject context;
        m_context = &context;
        exec();
        m_context = nullptr;
    }

private:
    template <typename F>
    void post(F function)
    {
        QObject *context = m_context.load();
        if (context)
            QMetaObject::invokeMethod(context, function, Qt::QueuedConnection);
    }

    std::atomic<int> m_runs{0};
    std::atomic<QObject *> m_context{nullptr};
};
