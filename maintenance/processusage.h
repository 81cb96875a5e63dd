#pragma once

#include <QObject>

class AnalyseTools;

// A place for process measurements of the analysis; it measures nothing yet.
class ProcessUsage : public QObject
{
    Q_OBJECT
public:
    explicit ProcessUsage(AnalyseTools *owner) : m_owner(owner) {}
    void measure() {}

private:
    AnalyseTools *m_owner = nullptr;
};
