/*
 * Turns the numbered outcome of an export into the French sentence shown to the user, in two
 * steps: a table that may find nothing, then a fallback text.
 */
#include "exportoutcome.h"

namespace {
// Returns string literals, which live as long as the program, so the caller frees nothing. Null
// means that no enumerator matched.
const char *text_of(ExportOutcome outcome)
{
    // There is no default branch, so a compiler that checks enum switches can point out a new
    // enumerator left without a text.
    switch (outcome) {
    case ExportOutcome::NoRecordingAtStart: return "Aucun enregistrement disponible à l'heure de début choisie.";
    case ExportOutcome::NoRecordingAtEnd: return "Aucun enregistrement disponible à l'heure de fin choisie.";
    case ExportOutcome::SetupFailed: return "Erreur à l'initialisation de l'export.";
    case ExportOutcome::WriteFailed: return "Erreur de format du fichier d'export.";
    // The four encoder texts differ only in their number, which is what tells the failed step
    // apart in a user's report.
    case ExportOutcome::EncoderSetup1: return "Erreur d'initialisation de l'encodeur. #1";
    case ExportOutcome::EncoderSetup2: return "Erreur d'initialisation de l'encodeur. #2";
    case ExportOutcome::EncoderSetup3: return "Erreur d'initialisation de l'encodeur. #3";
    case ExportOutcome::EncoderSetup4: return "Erreur d'initialisation de l'encodeur. #4";
    case ExportOutcome::FileNotOpened: return "Le fichier d'export n'a pas pu être ouvert.";
    case ExportOutcome::NoVideoInRange: return "L'intervalle selectionnée ne contient pas de vidéo.";
    case ExportOutcome::StreamError: return "Erreur lors du parsing des données.";
    case ExportOutcome::NetworkError: return "Erreur réseau.";
    case ExportOutcome::InvalidPeriod: return "Période invalide.";
    case ExportOutcome::VideoDataLost: return "Erreur de récupération des données vidéos.";
    case ExportOutcome::RemuxInputNotOpened: return "REMUX : Erreur sur l'ouverture des données d'entrées.";
    case ExportOutcome::RemuxNoStreamInfo: return "REMUX : Echec de récupération des informations de flux.";
    case ExportOutcome::RemuxNoOutputContext: return "REMUX : Echec de création du contexte de sortie.";
    case ExportOutcome::RemuxNoOutputStream: return "REMUX : Echec de création du flux de sortie.";
    case ExportOutcome::RemuxParametersNotCopied: return "REMUX : Echec de copie des paramêtres";
    case ExportOutcome::RemuxOutputNotOpened: return "REMUX : Error lors de l'ouverture du fichier de sortie.";
    case ExportOutcome::RemuxHeaderNotWritten: return "REMUX : Echec d'écriture de l'en-tete de sortie.";
    // Failures converted from ArchiveOutcome find their text here too, because both enums share
    // the numbers: DescriptorMissing is -26 in each.
    case ExportOutcome::DescriptorNotArchived: return "Erreur d'archivage du fichier descripteur.";
    case ExportOutcome::VideoNotArchived: return "Erreur d'archivage du fichier vidéo.";
    case ExportOutcome::DescriptorNotRemoved: return "Erreur de suppression du fichier descripteur après archivage.";
    case ExportOutcome::VideoNotRemoved: return "Erreur de suppression du fichier vidéo après archivage.";
    case ExportOutcome::DescriptorMissing: return "Fichier descripteur manquant.";
    case ExportOutcome::VideoMissing: return "Fichier vidéo manquant.";
    case ExportOutcome::ArchiveNotCreated: return "Echec de création de l'archive.";
    case ExportOutcome::ArchiveExists: return "Archive déjà existante.";
    case ExportOutcome::DescriptorNotDecoded: return "Erreur sur le décodage des données du fichier.";
    case ExportOutcome::DescriptorNotOpened: return "Erreur sur l'ouverture du fichier.";
    case ExportOutcome::ArchiveNotVerified: return "Echec de vérification d'intégrité de l'archive.";
    case ExportOutcome::ArchiveNotOpened: return "Echec d'ouverture du fichier.";
    // A user's stop has a text like any failure, so a caller that wants to stay silent must test
    // for it first.
    case ExportOutcome::UserStop: return "Arrêt de l'utilisateur.";
    }
    // Reached by a number cast from an int signal that names no outcome, such as 0 or -35. The
    // enum's fixed int type makes such a cast valid.
    return nullptr;
}
} // namespace

QString export_outcome_text(ExportOutcome outcome)
{
    const char *text = text_of(outcome);
    // The accented literals are decoded as UTF-8. For example, -12 gives "Erreur réseau.", while 0
    // gives null above and so "Erreur inconnue.".
    return text ? QString::fromUtf8(text) : QStringLiteral("Erreur inconnue.");
}
