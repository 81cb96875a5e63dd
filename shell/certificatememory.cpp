/*
 * Decides whether a certificate error passes or must be asked, from two stores: a hash private to
 * each instance and a static set shared by all of them. decide() reads both, and accepted() and
 * rejected() write the user's answer back to both.
 */
#include "certificatememory.h"

namespace {
QString run_key(const QString &key, const QByteArray &fingerprint)
{
    return key + QLatin1Char('|') + QString::fromLatin1(fingerprint.toHex());
}
} // namespace

QSet<QString> &CertificateMemory::accepted_in_views()
{
    static QSet<QString> accepted;
    return accepted;
}

CertificateMemory::Decision CertificateMemory::decide(const QString &key, const QByteArray &fingerprint, bool soft)
{
    Decision decision;
    if (!fingerprint.isEmpty() && m_acceptedFingerprints.contains(key)) {
        if (m_acceptedFingerprints.value(key) == fingerprint) {
            decision.step = Step::AcceptKnown;
            return decision;
        }
        // Skips the shared set below and makes the question a danger even when soft is true.
        decision.rotated = true;
    }
    // A restored tab or a new window: not asked again.
    if (!fingerprint.isEmpty() && !decision.rotated && accepted_in_views().contains(run_key(key, fingerprint))) {
        // Copied into this view's hash, so another fingerprint for the key later counts as rotated
        // here too.
        m_acceptedFingerprints.insert(key, fingerprint);
        decision.step = Step::AcceptFromOtherView;
        return decision;
    }
    decision.danger = !soft || decision.rotated;
    return decision;
}

void CertificateMemory::accepted(const QString &key, const QByteArray &fingerprint)
{
    // Kept for this host and port only; another host asks again.
    if (fingerprint.isEmpty())
        return;
    m_acceptedFingerprints.insert(key, fingerprint);
    accepted_in_views().insert(run_key(key, fingerprint));
}

void CertificateMemory::rejected(const QString &key, const QByteArray &fingerprint)
{
    // Removed by key alone, whichever fingerprint was stored.
    m_acceptedFingerprints.remove(key);
    if (!fingerprint.isEmpty())
        accepted_in_views().remove(run_key(key, fingerprint));
}
