#pragma once

#include "networkaccessmanager.h"
#include "sslprompter.h"

#include <QList>

#include <functional>

// Answers the certificate question for the user and remembers what was asked.
class TestPrompter : public SslPrompter
{
public:
    TestPrompter() { NetworkAccessManager::setPrompter(this); }
    ~TestPrompter() override { NetworkAccessManager::setPrompter(nullptr); }

    Answer ask(const Question &question) override
    {
        questions.append(question);
        if (whileAsking)
            whileAsking();
        return answer;
    }

    Answer answer = Answer::Refused;
    std::function<void()> whileAsking;
    QList<Question> questions;
};
