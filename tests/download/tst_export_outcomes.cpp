/*
 * Pins the numbers and French texts of three outcome enums, so that renumbering a value or
 * rewording a message fails here. Each test slot has a partner of the same name ending in _data,
 * which Qt Test calls first to fill a table; the test then runs once per row. ExportOutcome is the
 * common ground: an archive outcome is converted to it by export_outcome, a remux outcome by
 * casting its number, and export_outcome_text then gives the text. The slots share no state, so
 * their order does not matter.
 */
#include "exportoutcome.h"
#include "wzstreamremux.h"

#include <QtTest>

#include <climits>

// Makes the enums known to Qt's meta-type system, through which addColumn and QFETCH store a value
// in a row and read it back. The macro has to stand at global scope, before the types are first
// used in a table.
Q_DECLARE_METATYPE(ExportOutcome)
Q_DECLARE_METATYPE(ArchiveOutcome)
Q_DECLARE_METATYPE(RemuxOutcome)

// Each outcome, the number its signal carries (what the export rows log and
// the error box is asked with) and the text the user reads.
class TestExportOutcomes : public QObject
{
    Q_OBJECT

private slots:
    // Covers -1 down to -34 without a gap, then numbers that belong to no outcome. A new outcome
    // needs a row here; if it takes -35, that number has to leave the unknown ones at the end.
    void exportOutcomes_data()
    {
        QTest::addColumn<ExportOutcome>("outcome");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        using E = ExportOutcome;
        // The number is written out beside the enumerator, so the expected value does not come
        // from the enum being tested.
        const struct {
            E outcome;
            int number;
            const char *text;
        } rows[] = {
            {E::NoRecordingAtStart, -1, "Aucun enregistrement disponible à l'heure de début choisie."},
            {E::NoRecordingAtEnd, -2, "Aucun enregistrement disponible à l'heure de fin choisie."},
            {E::SetupFailed, -3, "Erreur à l'initialisation de l'export."},
            {E::WriteFailed, -4, "Erreur de format du fichier d'export."},
            {E::EncoderSetup1, -5, "Erreur d'initialisation de l'encodeur. #1"},
            {E::EncoderSetup2, -6, "Erreur d'initialisation de l'encodeur. #2"},
            {E::EncoderSetup3, -7, "Erreur d'initialisation de l'encodeur. #3"},
            {E::EncoderSetup4, -8, "Erreur d'initialisation de l'encodeur. #4"},
            {E::FileNotOpened, -9, "Le fichier d'export n'a pas pu être ouvert."},
            {E::NoVideoInRange, -10, "L'intervalle selectionnée ne contient pas de vidéo."},
            {E::StreamError, -11, "Erreur lors du parsing des données."},
            {E::NetworkError, -12, "Erreur réseau."},
            {E::InvalidPeriod, -13, "Période invalide."},
            {E::VideoDataLost, -14, "Erreur de récupération des données vidéos."},
            {E::RemuxInputNotOpened, -15, "REMUX : Erreur sur l'ouverture des données d'entrées."},
            {E::RemuxNoStreamInfo, -16, "REMUX : Echec de récupération des informations de flux."},
            {E::RemuxNoOutputContext, -17, "REMUX : Echec de création du contexte de sortie."},
            {E::RemuxNoOutputStream, -18, "REMUX : Echec de création du flux de sortie."},
            {E::RemuxParametersNotCopied, -19, "REMUX : Echec de copie des paramêtres"},
            {E::RemuxOutputNotOpened, -20, "REMUX : Error lors de l'ouverture du fichier de sortie."},
            {E::RemuxHeaderNotWritten, -21, "REMUX : Echec d'écriture de l'en-tete de sortie."},
            {E::DescriptorNotArchived, -22, "Erreur d'archivage du fichier descripteur."},
            {E::VideoNotArchived, -23, "Erreur d'archivage du fichier vidéo."},
            {E::DescriptorNotRemoved, -24, "Erreur de suppression du fichier descripteur après archivage."},
            {E::VideoNotRemoved, -25, "Erreur de suppression du fichier vidéo après archivage."},
            {E::DescriptorMissing, -26, "Fichier descripteur manquant."},
            {E::VideoMissing, -27, "Fichier vidéo manquant."},
            {E::ArchiveNotCreated, -28, "Echec de création de l'archive."},
            {E::ArchiveExists, -29, "Archive déjà existante."},
            {E::DescriptorNotDecoded, -30, "Erreur sur le décodage des données du fichier."},
            {E::DescriptorNotOpened, -31, "Erreur sur l'ouverture du fichier."},
            {E::ArchiveNotVerified, -32, "Echec de vérification d'intégrité de l'archive."},
            {E::ArchiveNotOpened, -33, "Echec d'ouverture du fichier."},
            {E::UserStop, -34, "Arrêt de l'utilisateur."},
        };
        // Rows are named by their number, so a failure reads as exportOutcomes(-14). The texts
        // hold accented letters, hence the explicit UTF-8 decoding.
        for (const auto &row : rows)
            QTest::addRow("%d", row.number) << row.outcome << row.number << QString::fromUtf8(row.text);
        // Numbers that name no outcome.
        for (int number : {0, 1, -35, -99, INT_MIN, INT_MAX})
            QTest::addRow("%d", number) << ExportOutcome(number) << number << QStringLiteral("Erreur inconnue.");
    }
    // The text is asked for twice, by enumerator and by a number cast back to the enum, since a
    // signal carries just the number. Unknown numbers have to reach the general text too, even
    // INT_MIN, where a lookup that negates the number would overflow.
    void exportOutcomes()
    {
        QFETCH(ExportOutcome, outcome);
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(int(outcome), number);
        QCOMPARE(export_outcome_text(outcome), text);
        QCOMPARE(export_outcome_text(ExportOutcome(number)), text);
    }

    // The descriptor and archive steps: Done, or the outcome the export ends with.
    void archiveOutcomes_data()
    {
        QTest::addColumn<ArchiveOutcome>("outcome");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        using A = ArchiveOutcome;
        // Done is 1, a number no ExportOutcome has, so its text is the general error. A caller has
        // to test for Done before asking for a text, or a success would read as a failure.
        QTest::newRow("done") << A::Done << 1 << "Erreur inconnue.";
        QTest::newRow("descriptor not archived") << A::DescriptorNotArchived << -22
                                                 << "Erreur d'archivage du fichier descripteur.";
        QTest::newRow("video not archived") << A::VideoNotArchived << -23 << "Erreur d'archivage du fichier vidéo.";
        QTest::newRow("descriptor missing") << A::DescriptorMissing << -26 << "Fichier descripteur manquant.";
        QTest::newRow("video missing") << A::VideoMissing << -27 << "Fichier vidéo manquant.";
        QTest::newRow("archive not created") << A::ArchiveNotCreated << -28 << "Echec de création de l'archive.";
        QTest::newRow("descriptor not decoded") << A::DescriptorNotDecoded << -30
                                                << "Erreur sur le décodage des données du fichier.";
        QTest::newRow("descriptor not opened") << A::DescriptorNotOpened << -31 << "Erreur sur l'ouverture du fichier.";
        QTest::newRow("archive not verified") << A::ArchiveNotVerified << -32
                                              << "Echec de vérification d'intégrité de l'archive.";
        QTest::newRow("archive not opened") << A::ArchiveNotOpened << -33 << "Echec d'ouverture du fichier.";
    }
    // Converting may change the type but not the number: VideoMissing goes in as -27, comes out as
    // -27 and gets the text that exportOutcomes expects for -27.
    void archiveOutcomes()
    {
        QFETCH(ArchiveOutcome, outcome);
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(int(outcome), number);
        QCOMPARE(int(export_outcome(outcome)), number);
        QCOMPARE(export_outcome_text(export_outcome(outcome)), text);
    }

    // The remuxer's results, as the export's error signal passes them on.
    void remuxOutcomes_data()
    {
        QTest::addColumn<RemuxOutcome>("outcome");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        using R = RemuxOutcome;
        // Failed is 1 here, while 1 is Done for an archive step, so a bare number can be read only
        // together with the enum it came from. Neither 0 nor 1 names an ExportOutcome, so both
        // give the general text.
        QTest::newRow("done") << R::Done << 0 << "Erreur inconnue.";
        QTest::newRow("failed") << R::Failed << 1 << "Erreur inconnue.";
        QTest::newRow("input") << R::InputNotOpened << -15 << "REMUX : Erreur sur l'ouverture des données d'entrées.";
        QTest::newRow("stream info") << R::NoStreamInfo << -16
                                     << "REMUX : Echec de récupération des informations de flux.";
        QTest::newRow("output context") << R::NoOutputContext << -17
                                        << "REMUX : Echec de création du contexte de sortie.";
        QTest::newRow("output stream") << R::NoOutputStream << -18 << "REMUX : Echec de création du flux de sortie.";
        QTest::newRow("parameters") << R::ParametersNotCopied << -19 << "REMUX : Echec de copie des paramêtres";
        QTest::newRow("output file") << R::OutputNotOpened << -20
                                     << "REMUX : Error lors de l'ouverture du fichier de sortie.";
        QTest::newRow("header") << R::HeaderNotWritten << -21 << "REMUX : Echec d'écriture de l'en-tete de sortie.";
        // Never shown by its number: the export ends with the write failure's text.
        QTest::newRow("not placed") << R::OutputNotPlaced << -22 << "Erreur d'archivage du fichier descripteur.";
    }
    // The number is cast straight to ExportOutcome, which works only while -15 to -21 mean the
    // same in both enums. At -22 they part: OutputNotPlaced gets the text of
    // DescriptorNotArchived.
    void remuxOutcomes()
    {
        QFETCH(RemuxOutcome, outcome);
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(int(outcome), number);
        QCOMPARE(export_outcome_text(ExportOutcome(int(outcome))), text);
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestExportOutcomes)
#include "tst_export_outcomes.moc"
