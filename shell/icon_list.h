#pragma once
// The tool-button sets, one shown at a time.
namespace kes {

enum EIconList : int {
    fRunIcon = 0,
    fSelectObjectIcon = 1,
    fSelectPointIcon = 2,
    fResizeIcon = 3,
    fZoomIcon = 4,
    fMarkerMoveIcon = 5,
    fLastMarkerMoveIcon = 6,
    fMainIcon = 7,
    fArrangeMarkerIcon = 8,
};

}  // namespace kes
