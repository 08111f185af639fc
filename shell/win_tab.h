#pragma once
// TWinTab: the tablet component. It opens the tablet backend in digitizing ("relative")
// mode, where packets come to the program, or in system-cursor mode, where the tablet
// moves the desktop pointer; turns each packet into world coordinates by Scale,
// Rotation (degrees, with pi taken as 3.1415 as the alignment commands do) and
// OriginX/Y; and raises move and button events, each button only on a change.
#include <array>
#include <functional>
#include <string>

#include "model/geometry.h"
#include "platform/tablet.h"

namespace kes {

// Degrees to radians as the tablet and the alignment commands convert them.
inline constexpr double kTabletPi = 3.1415;
inline constexpr double kTabletDegree = kTabletPi / 180.0;  // 0.01745277777777778

// Raw inches to world coordinates: scaled, rotated by `degrees`, shifted by the origin.
XY tablet_to_world(XY raw_inches, double scale, double degrees, XY origin);

class TWinTab {
public:
    explicit TWinTab(TabletBackend& backend);
    ~TWinTab();
    TWinTab(const TWinTab&) = delete;
    TWinTab& operator=(const TWinTab&) = delete;

    // Raised first for every packet; setting `processed` ends its handling there.
    std::function<void(const TabletPacket& packet, bool& processed)> OnPacket;
    std::function<void(double x, double y)> OnDigitizerMove;
    std::function<void(int button)> OnDigitizerButtonDown;
    std::function<void(int button)> OnDigitizerButtonUp;

    // Opens the backend in the current mode; Present answers whether a tablet is there.
    void OpenDigitizer();
    void CloseDigitizer();
    bool Present() const { return present_; }
    std::string ErrorString() const { return backend_.error_string(); }
    // True: digitizing mode. Setting it reopens the tablet.
    bool RelativeMode() const { return relative_; }
    void SetMode(bool relative);

    double OriginX = 0.0;
    double OriginY = 0.0;
    double Scale = 1.0;
    double get_rot() const { return rotation_; }
    void set_rot(double degrees) { rotation_ = degrees; }
    // The last raw position in inches, before scale, rotation and origin.
    XY last_raw() const { return last_raw_; }
    bool button_down(int b) const { return b >= 0 && b < 16 && state_[static_cast<std::size_t>(b)]; }

    void HandlePacket(const TabletPacket& p);

private:
    TabletBackend& backend_;
    bool present_ = false;
    bool open_ = false;
    bool relative_ = true;
    double rotation_ = 0.0;
    XY last_raw_{};
    std::array<bool, 16> state_{};
};

}  // namespace kes
