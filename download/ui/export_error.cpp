#include "export_error.h"

#include <QMessageBox>

namespace {
const char *const kTexts[] = {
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
constexpr int kCount = int(sizeof(kTexts) / sizeof(kTexts[0]));
}

export_error::export_error(QWidget *parent_widget) : QObject(nullptr), m_parentWidget(parent_widget) {}

QString export_error::error_text(int code)
{
    if (code <= -1 && code >= -kCount)
        return QString::fromUtf8(kTexts[-code - 1]);
    return QStringLiteral("Erreur inconnue.");
}

QString export_error::write_error_text(const QString &cause)
{
    return QStringLiteral("Erreur d'écriture du fichier d'export : ") + cause;
}

void export_error::error_parse(int code)
{
    show_message(error_text(code));
}

void export_error::show_message(const QString &text)
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Erreur de paramétrage"), text, QMessageBox::Ok,
                    m_parentWidget.data());
    box.exec();
}
