#pragma once

#include "testtranscodeprompter.h"
#include "transcodeenginefixture.h"
#include "wz_transcode_log.h"
#include "wz_transcode_presentation.h"
#include "wz_transcode_presentation_form.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

// What the send-action tests share: the engine's fixtures, the destination
// fields of the window and the end of a window's work.
namespace transcodesend {

// The destination fields of the window's form.
inline void fill(WZ_Transcode_presentation &window, const QString &server, const QString &port, const QString &code)
{
    window.form()->ui_comboBox_serveurs->setCurrentText(server);
    window.form()->txt_port->setText(port);
    window.form()->txt_transmit_code->setText(code);
}

// The rows of a queue's layout (its spacer left out).
inline int rows(QVBoxLayout *layout)
{
    int n = 0;
    for (int i = 0; i < layout->count(); ++i)
        n += layout->itemAt(i)->widget() ? 1 : 0;
    return n;
}

using transcodeengine::Destination;
using transcodeengine::make_video;
using transcodeengine::SilentServer;

// Every job stopped with "Oui" and the thread objects gone.
inline void finish(WZ_Transcode_presentation &window, TestTranscodePrompter &prompter)
{
    const bool yes = prompter.answer_yes;
    prompter.answer_yes = true;
    window.stop_transcode();
    window.stop_transmit();
    prompter.answer_yes = yes;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The texts of the message boxes the prompter was shown.
inline void record_boxes(TestTranscodePrompter &prompter, QStringList *texts)
{
    prompter.on_dialog = [texts](QDialog &dialog) {
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            texts->append(box->text());
    };
}

}
