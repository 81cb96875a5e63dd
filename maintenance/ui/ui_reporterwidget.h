/*
 * Builds the report form's widget tree on a dialog supplied by the caller and keeps raw pointers
 * to its parts. setupUi creates everything in one pass: the private helpers append labels to
 * verticalLayout and buttons to horizontalLayout, so creation order is screen order. It ends with
 * retranslateUi, which holds the texts and can run again on its own once the widgets exist. The
 * dialog owns widgets and layouts through Qt's parent links; the pointers here delete nothing.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

// The widgets of the crash report form, in their layout.
class Ui_ReporterWidget
{
public:
    // Null until setupUi has run, and no longer valid once the form is destroyed.
    QVBoxLayout *verticalLayout = nullptr;
    QLabel *mainWidgetTopLabel = nullptr;
    QLabel *subtitleLabel = nullptr;
    QLabel *crashdateLabel = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *emailLineEdit = nullptr;
    QLabel *descriptionLabel = nullptr;
    QLabel *descriptionHintLabel = nullptr;
    QTextEdit *commentTextEdit = nullptr;
    QLabel *requiredHintLabel = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *detailButton = nullptr;
    QPushButton *quitButton = nullptr;
    QPushButton *restartButton = nullptr;

    // Call once per form, before a member is used: the layout is installed on the form itself, and
    // Qt accepts only one top-level layout per widget.
    void setupUi(QDialog *form)
    {
        if (form->objectName().isEmpty())
            form->setObjectName(QStringLiteral("ReporterWidget"));
        form->resize(422, 510);
        form->setStyleSheet(QStringLiteral("font-family : 'Public Sans'"));
        // Must exist before the first label() call, which appends to it.
        verticalLayout = new QVBoxLayout(form);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(6);
        verticalLayout->setContentsMargins(11, 11, 11, 11);

        mainWidgetTopLabel = label(form, "mainWidgetTopLabel");
        QFont title(QStringLiteral("Public Sans"));
        title.setPointSize(20);
        mainWidgetTopLabel->setFont(title);
        mainWidgetTopLabel->setScaledContents(false);
        subtitleLabel = label(form, "subtitleLabel");
        subtitleLabel->setWordWrap(true);
        crashdateLabel = label(form, "crashdateLabel");

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setSpacing(6);
        label_3 = new QLabel(form);
        label_3->setObjectName(QStringLiteral("label_3"));
        horizontalLayout_2->addWidget(label_3);
        emailLineEdit = new QLineEdit(form);
        emailLineEdit->setObjectName(QStringLiteral("emailLineEdit"));
        horizontalLayout_2->addWidget(emailLineEdit);
        verticalLayout->addLayout(horizontalLayout_2);

        descriptionLabel = label(form, "descriptionLabel");
        QFont description(QStringLiteral("Public Sans"));
        description.setWeight(QFont::Normal);
        descriptionLabel->setFont(description);
        descriptionHintLabel = label(form, "descriptionHintLabel");
        descriptionHintLabel->setWordWrap(true);
        commentTextEdit = new QTextEdit(form);
        commentTextEdit->setObjectName(QStringLiteral("commentTextEdit"));
        verticalLayout->addWidget(commentTextEdit);
        requiredHintLabel = label(form, "requiredHintLabel");

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(6);
        detailButton = button(form, "detailButton");
        // Added between two button() calls, which fixes its place in the row: detailButton stays
        // at the left while the expanding spacer pushes the other two to the right edge.
        horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        quitButton = button(form, "quitButton");
        restartButton = button(form, "restartButton");
        restartButton->setEnabled(true);
        verticalLayout->addLayout(horizontalLayout);

        // Keyboard order differs from the row's visual order: after the two inputs, focus goes to
        // restartButton, quitButton, then detailButton. Each call places its second widget right
        // after its first, so the chain is set from front to back.
        QWidget::setTabOrder(emailLineEdit, commentTextEdit);
        QWidget::setTabOrder(commentTextEdit, restartButton);
        QWidget::setTabOrder(restartButton, quitButton);
        QWidget::setTabOrder(quitButton, detailButton);
        retranslateUi(form);
        // Finds children by object name to connect slots named on_object_signal, so the names have
        // to be set before this point.
        QMetaObject::connectSlotsByName(form);
    }

    // Puts the texts back to their base form, so anything appended since, such as a date after the
    // crashdateLabel prefix, has to be added again afterwards.
    void retranslateUi(QDialog *form)
    {
        // The context string is part of the lookup key: a translation filed under another context
        // is not found, and the French source text is shown.
        auto tr = [](const char *text) { return QCoreApplication::translate("ReporterWidget", text); };
        form->setWindowTitle(tr("Lumora — Rapport d'incident"));
        mainWidgetTopLabel->setText(tr("Envoyer un rapport d'incident"));
        subtitleLabel->setText(
            tr("L'application a rencontré un problème. Décrivez ce qu'il s'est passé pour nous aider à corriger."));
        crashdateLabel->setText(tr("Date de l'incident : "));
        label_3->setText(tr("Adresse e-mail *"));
        emailLineEdit->setPlaceholderText(tr("prenom.nom@exemple.fr"));
        descriptionLabel->setText(tr("Description *"));
        descriptionHintLabel->setText(
            tr("Par exemple : ouverture d'une caméra, export vidéo, lecture d'un enregistrement…"));
        commentTextEdit->setPlaceholderText(tr("Que faisiez-vous au moment du plantage ?"));
        requiredHintLabel->setText(tr("* Champs obligatoires"));
        detailButton->setText(tr("Détails"));
        quitButton->setText(tr("Ne pas envoyer"));
        restartButton->setText(tr("Envoyer"));
    }

private:
    QLabel *label(QDialog *form, const char *name)
    {
        auto *l = new QLabel(form);
        l->setObjectName(QLatin1String(name));
        verticalLayout->addWidget(l);
        return l;
    }
    QPushButton *button(QDialog *form, const char *name)
    {
        auto *b = new QPushButton(form);
        b->setObjectName(QLatin1String(name));
        horizontalLayout->addWidget(b);
        return b;
    }
};
