#pragma once

#include <QString>

// Why an export failed: the time-range export of a recorder, the player's
// export and their encoder. The numbers are those the exports' error(int)
// signals carry, the export rows log and the error box is asked with; they
// convert to and from int at those signals only.
enum class ExportOutcome : int {
    NoRecordingAtStart = -1,
    NoRecordingAtEnd = -2,
    SetupFailed = -3,
    WriteFailed = -4,
    EncoderSetup1 = -5,
    EncoderSetup2 = -6,
    EncoderSetup3 = -7,
    EncoderSetup4 = -8,
    FileNotOpened = -9,
    NoVideoInRange = -10,
    StreamError = -11,
    NetworkError = -12,
    InvalidPeriod = -13,
    VideoDataLost = -14,
    RemuxInputNotOpened = -15,
    RemuxNoStreamInfo = -16,
    RemuxNoOutputContext = -17,
    RemuxNoOutputStream = -18,
    RemuxParametersNotCopied = -19,
    RemuxOutputNotOpened = -20,
    RemuxHeaderNotWritten = -21,
    DescriptorNotArchived = -22,
    VideoNotArchived = -23,
    DescriptorNotRemoved = -24,
    VideoNotRemoved = -25,
    DescriptorMissing = -26,
    VideoMissing = -27,
    ArchiveNotCreated = -28,
    ArchiveExists = -29,
    DescriptorNotDecoded = -30,
    DescriptorNotOpened = -31,
    ArchiveNotVerified = -32,
    ArchiveNotOpened = -33,
    UserStop = -34,
};

// The French text of an outcome; "Erreur inconnue." for a number that names none.
QString export_outcome_text(ExportOutcome outcome);

// What writing an export's descriptor and zip archive gave: Done, or the
// export outcome it ends with.
enum class ArchiveOutcome : int {
    Done = 1,
    DescriptorNotArchived = int(ExportOutcome::DescriptorNotArchived),
    VideoNotArchived = int(ExportOutcome::VideoNotArchived),
    DescriptorMissing = int(ExportOutcome::DescriptorMissing),
    VideoMissing = int(ExportOutcome::VideoMissing),
    ArchiveNotCreated = int(ExportOutcome::ArchiveNotCreated),
    DescriptorNotDecoded = int(ExportOutcome::DescriptorNotDecoded),
    DescriptorNotOpened = int(ExportOutcome::DescriptorNotOpened),
    ArchiveNotVerified = int(ExportOutcome::ArchiveNotVerified),
    ArchiveNotOpened = int(ExportOutcome::ArchiveNotOpened),
};

// The export outcome of a failed step (never Done).
constexpr ExportOutcome export_outcome(ArchiveOutcome outcome) { return ExportOutcome(int(outcome)); }
