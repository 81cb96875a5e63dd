#include "export_error.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The French texts of the export error codes and the box that shows one.
class TestExportError : public QObject
{
    Q_OBJECT

private slots:
    void errorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        const QStringList texts{
            "Aucun enregistrement disponible à l'heure de début choisie.",
            "Aucun enregistrement disponible à l'heure de fin choisie.",
            "Erreur à l'initialisation de l'export.",
            "Erreur de format du fichier d'export.",
            "Erreur d'initialisation de l'encodeur. #1",
            "Erreur d'initialisation de l'encodeur. #2",
            "Erreur d'initialisation de l'encodeur. #3",
            "Erreur d'initialisation de l'encodeur. #4",
            "Le fichier d'export n'a pas pu être ouvert.",
            "L'intervalle selectionnée ne contient pas de vidéo.",
            "Erreur lors du parsing des données.",
            "Erreur réseau.",
            "Période invalide.",
            "Erreur de récupération des données vidéos.",
            "REMUX : Erreur sur l'ouverture des données d'entrées.",
            "REMUX : Echec de récupération des informations de flux.",
            "REMUX : Echec de création du contexte de sortie.",
            "REMUX : Echec de création du flux de sortie.",
            "REMUX : Echec de copie des paramêtres",
            "REMUX : Error lors de l'ouverture du fichier de sortie.",
            "REMUX : Echec d'écriture de l'en-tete de sortie.",
            "Erreur d'archivage du fichier descripteur.",
            "Erreur d'archivage du fichier vidéo.",
            "Erreur de suppression du fichier descripteur après archivage.",
            "Erreur de suppression du fichier vidéo après archivage.",
            "Fichier descripteur manquant.",
            "Fichier vidéo manquant.",
            "Echec de création de l'archive.",
            "Archive déjà existante.",
            "Erreur sur le décodage des données du fichier.",
            "Erreur sur l'ouverture du fichier.",
            "Echec de vérification d'intégrité de l'archive.",
            "Echec d'ouverture du fichier.",
            "Arrêt de l'utilisateur.",
        };
        for (int i = 0; i < texts.size(); ++i)
            QTest::addRow("%d", -(i + 1)) << -(i + 1) << texts[i];
        for (int code : {0, 1, -35, -100})
            QTest::addRow("%d", code) << code << "Erreur inconnue.";
    }
    void errorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(export_error::error_text(code), text);
    }

    // Shown for real (offscreen) and closed by its one button.
    void errorBox()
    {
        export_error errors(nullptr);
        QString title, text;
        QWidget *parent = reinterpret_cast<QWidget *>(1);
        int buttons = 0;
        bool information = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            title = box->windowTitle();
            text = box->text();
            parent = box->parentWidget();
            buttons = int(box->buttons().size());
            information = box->icon() == QMessageBox::Information;
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        errors.error_parse(-34); // returns once the box is closed
        QCOMPARE(title, QStringLiteral("Erreur de paramétrage"));
        QCOMPARE(text, QStringLiteral("Arrêt de l'utilisateur."));
        QCOMPARE(parent, nullptr);
        QCOMPARE(buttons, 1);
        QVERIFY(information);
    }
};

QTEST_MAIN(TestExportError)
#include "tst_export_error.moc"
