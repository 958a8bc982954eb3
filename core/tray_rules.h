// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace voltrace {

// The tip the icon shows from start-up until the first status tick that reads the status.
inline constexpr const char* TRAY_FIRST_TIP = "Tavvy";
// The notification area keeps at most this many characters of a tip.
inline constexpr std::size_t TRAY_TIP_MAX_LENGTH = 63;

// The first TRAY_TIP_MAX_LENGTH characters of a tip.
std::string CutTrayTip(std::string_view tip);

// The requests the notification area understands.
enum class TrayRequest { Add, Modify, Delete };

// The platform's notification area as the tray's rules drive it. Each request carries the
// tip; the platform side holds what only it knows (the icon image, where activations go)
// and answers true when the notification area accepted the request.
class ITrayShell {
public:
    virtual ~ITrayShell() = default;
    virtual bool NotifyIcon(TrayRequest request, const std::string& tip) = 0;
};

// What the window does on an activation of the icon.
enum class TrayRestore {
    Nothing,                // not the primary activation
    ShowNormal,             // the window is minimised: restore it, nothing more
    ShowNormalAndActivate,  // show it normally, bring it to the top, activate, focus, foreground
};
// primary: the platform's primary activation of the icon (a left double-click, or the
// host's own activation where it reports no clicks).
TrayRestore RestoreForActivation(bool primary, bool windowMinimised);

// What hiding the window into the tray does: without a tray host no icon could bring a
// hidden window back, so it is minimised instead.
enum class TrayHide { Hide, Minimise };
TrayHide HideForTrayHost(bool hostAvailable);

// The icon's rules, shared by every front-end. The icon is added once at start with the
// first tip and deleted when the window is destroyed; hiding and restoring the window never
// touch it. Setters before the add only keep the value; after it, every setter call sends
// one modify, also when the value is unchanged. Destroying the object sends nothing.
class CTrayRules {
public:
    explicit CTrayRules(ITrayShell& shell);

    // Keeps the tip, cut to TRAY_TIP_MAX_LENGTH characters; then the modify rule.
    bool SetTip(std::string_view tip);
    // The front-end changed its own part of the icon (its image, its callback): the modify rule.
    bool RecordChanged();
    // The set-up at start: SetTip(TRAY_FIRST_TIP), then AddIcon.
    bool AddAtStart();
    // On success the icon counts as added; a refused add leaves it as it was. Either way
    // the icon is wanted from now on, until DeleteIcon.
    bool AddIcon();
    // Sent whatever Added() says; on success the icon counts as removed. It is no longer wanted.
    bool DeleteIcon();
    // A tray host appeared (available) or went away. An icon wanted (added at start and not
    // yet deleted) that no host took gets added now. The result: whether the window must be
    // minimised, because it is hidden and no icon is left to bring it back.
    bool OnHostAvailabilityChanged(bool available, bool windowHidden);
    // A notification area that started afresh (Windows announces "TaskbarCreated") holds no
    // icon of ours, whatever Added() says: a wanted icon is added again.
    bool OnHostRestarted();

    const std::string& Tip() const { return m_tip; }
    bool Added() const { return m_added; }

private:
    bool ApplyModifyRule();

    ITrayShell& m_shell;
    std::string m_tip;
    bool m_added = false;
    bool m_wanted = false;  // from the first add until a delete
};

}  // namespace voltrace
