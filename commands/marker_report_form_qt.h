#pragma once
// The marker report form: a print preview of the report page and its printing, on Letter
// paper in portrait with half-inch margins; the printer keeps its own page setup.
#include <QPointer>
#include <QWidget>

#include "commands/marker_commands.h"

class QPrinter;

namespace kes {

class StrokeFontTable;

class QtMarkerReportHost : public MarkerReportHost {
public:
    QtMarkerReportHost(QPrinter& printer, StrokeFontTable* fonts) : printer_(printer), fonts_(fonts) {}
    void set_parent(QWidget* parent) { parent_ = parent; }
    void preview(const MarkerReportModel& report) override;
    bool print(const MarkerReportModel& report) override;

    // Paints the report as one page of its own setup, then gives the printer its page setup
    // back; false when the printer cannot be painted on.
    static bool paint_report(QPrinter& printer, const MarkerReportModel& report, StrokeFontTable* fonts);

private:
    QPrinter& printer_;
    StrokeFontTable* fonts_;
    QPointer<QWidget> parent_;
};

}  // namespace kes
