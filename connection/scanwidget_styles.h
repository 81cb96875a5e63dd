#pragma once

// Style sheets and icons of the scanner window; "@role" tokens go through WzTheme::apply.

#include <QPixmap>
#include <QSize>
#include <QString>

namespace scanwidget_styles {

inline const QString kIconRadar = QStringLiteral(":/imgs/scanner/radar.svg");
inline const QString kIconClose = QStringLiteral(":/imgs/scanner/close.svg");
inline const QString kIconNetwork = QStringLiteral(":/imgs/scanner/network.svg");
inline const QString kIconServer = QStringLiteral(":/imgs/scanner/server.svg");
inline const QString kIconChevron = QStringLiteral(":/imgs/scanner/chevron.svg");
inline const QString kIconRadarOff = QStringLiteral(":/imgs/scanner/radar-off.svg");

// An SVG resource drawn at the size given, for the screen's pixel ratio.
QPixmap svgPixmap(const QString &path, const QSize &size);

inline const char kTransparent[] = "background:transparent;";

inline const char kTitle[] = "background:transparent; font-size:15px; font-weight:500; color:@textPrimary;";

inline const char kCloseButton[] =
    "QPushButton { background:transparent; border:none; border-radius:6px; }"
    "QPushButton:hover { background:@iconButtonHover; }";

inline const char kPicker[] =
    "QComboBox {  padding:7px 10px; font-size:13px; color:@textPrimary;  background-color:@surfaceInput; "
    "border:1px solid @border; border-radius:8px;  combobox-popup:0;}"
    "QComboBox:hover { border-color:@accent; }"
    "QComboBox::drop-down { border:none; width:26px; }"
    "QComboBox::down-arrow { image:url(:/imgs/scanner/caret-down.svg); width:12px; height:12px; }"
    "QComboBox QAbstractItemView {  background-color:@surfaceInput; color:@textPrimary; "
    "selection-background-color:@selection;  border:1px solid @border; outline:none; padding:4px;}";

inline const char kNetworkField[] =
    "QLineEdit {  padding:7px 10px; font-size:13px; color:@textPrimary;  background-color:@surfaceInput; "
    "border:1px solid @border; border-radius:8px;}"
    "QLineEdit:focus { border-color:@accent; }";

inline const char kButton[] =
    "QPushButton {  font-size:14px; font-weight:600; padding:9px 14px;  background-color:@accent; "
    "color:@textOnAccent; border:none; border-radius:8px;}"
    "QPushButton:hover  { background-color:@accentHover; }"
    "QPushButton:pressed{ background-color:@accentPressed; }"
    "QPushButton:disabled{ background-color:@surfaceDisabled; color:@textDisabled; }";

inline const char kCancelButton[] =
    "QPushButton {  font-size:14px; font-weight:600; padding:9px 14px;  background-color:transparent; "
    "color:@danger;  border:1px solid @danger; border-radius:8px;}"
    "QPushButton:hover  { background-color:rgba(@dangerRgb,0.12); }"
    "QPushButton:pressed{ background-color:rgba(@dangerRgb,0.20); }";

inline const char kProgressBar[] =
    "QProgressBar { background-color:@surfaceTrack; border:none; border-radius:3px; }"
    "QProgressBar::chunk { background-color:@accent; border-radius:3px; }";

inline const char kNotice[] = "background:transparent; font-size:12px; color:@textSecondary;";

inline const char kResultList[] =
    "QListWidget {  border:1px solid @border; border-radius:8px;  background-color:@surfaceList; outline:none; "
    "padding:0px;}"
    "QListWidget::item { border-bottom:1px solid @separator; }"
    "QListWidget::item:selected { background-color:@selection; }"
    "QListWidget::item:hover { background-color:@rowHover; }"
    "QScrollBar:vertical {  background:transparent; width:10px; margin:4px 3px 4px 0;}"
    "QScrollBar::handle:vertical {  background-color:@scrollHandle; border-radius:3px; min-height:32px;}"
    "QScrollBar::handle:vertical:hover   { background-color:@scrollHandleHover; }"
    "QScrollBar::handle:vertical:pressed { background-color:@accent; }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {  height:0px; border:none; background:none;}"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background:none; }";

inline const char kEmptyText[] = "background:transparent; font-size:13px; color:@textSecondary;";

inline const char kRowName[] = "background:transparent; color:@textPrimary; font-size:13px; font-weight:500;";
inline const char kRowAddress[] = "background:transparent; color:@textPrimary; font-size:13px;";
inline const char kRowAddressNamed[] = "background:transparent; color:@textSecondary; font-size:12px;";

} // namespace scanwidget_styles
