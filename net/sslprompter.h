#pragma once

#include <QString>

// The question asked when a server certificate fails verification and nothing
// accepts it silently. The network layer owns no window: the program installs
// a prompter at start-up (NetworkAccessManager::setPrompter) and tests install
// one that answers for the user.
class SslPrompter
{
public:
    enum class Answer { Refused, Accepted, AcceptedAndSaved };

    struct Question
    {
        QString title;       // the application's name
        QString text;        // the whole question, errors and fingerprint included
        QString errorsText;  // the error texts, one a line
        QString fingerprint; // SHA-256 of the peer certificate, empty when none
        QString host;
        int port = -1;
        QString yesText;     // "Oui"
        QString noText;      // "Non"
        QString saveText;    // "Oui et sauvegarder"
        bool offerSave = false; // offer the third button
    };

    virtual ~SslPrompter() = default;

    // Runs modally; closing the question without an answer is a refusal.
    virtual Answer ask(const Question &question) = 0;
};
