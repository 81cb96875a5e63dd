#pragma once

#include <QString>

class QWebEngineProfile;

// How a server tab is made: its session, where it was asked from and how it
// speaks to the server. The defaults are a plain tab of its own, off the
// record, without VPN.
struct TabOptions
{
    // The view's first page goes through the session-reuse address.
    bool need_redirect = false;
    // Names the tab's profile; empty: an off-the-record profile.
    QString session_id;
    bool from_middle_mouse_button = false;
    bool is_vpn = false;
    QString vpn_domain;
    bool app_protection = false;
    // The opener's profile, shared by a tab a page opens; none: a new one.
    QWebEngineProfile *profile = nullptr;
};
