#include "shell/main_window_view.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <utility>

#include "platform/long_work.h"
#include "shell/about_box.h"
#include "shell/about_form_qt.h"
#include "shell/engine.h"
#include "shell/function.h"
#include "shell/kes_button_view.h"
#include "shell/prompt_pane_view.h"
#include "shell/status_pane_view.h"

namespace kes {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

// Input held back while the window is busy must not hold back a box that opens meanwhile
// (a hand-over or a paint run inside the busy step raised it): the box could never be
// seen to take a key or a click, and the step waits for the box.
class HeldInput {
public:
    HeldInput() : modal_before_(QApplication::activeModalWidget()) {}
    bool for_new_box(QObject* watched) const {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == modal_before_) return false;
        if (auto* w = qobject_cast<QWidget*>(watched)) return w->window() == box;
        if (auto* win = qobject_cast<QWindow*>(watched)) return win == box->windowHandle();
        return false;
    }

private:
    QPointer<QWidget> modal_before_;
};

// The user's input while the window is busy inside one step: dropped, except Esc, which
// is noted. The idle replay's ticks (and a macro stop waiting its turn) are dropped too,
// since the step they would start is the one still running; everything else (painting,
// hand-overs from other threads) goes on.
class BusyInput : public QObject {
public:
    BusyInput(const QObject& idle, const QObject& stop, const QWidget& stop_button)
        : idle_(idle), stop_(stop), stop_button_(stop_button) {}
    bool escaped = false;
    // The title bar's close came meanwhile: the run ends first, then the window closes.
    bool close_wanted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (held_.for_new_box(watched)) return false;
        switch (e->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) escaped = true;
                return true;
            case QEvent::MouseButtonRelease:
                // The window's Stop macro, clicked while a macro's step holds the window
                // (a pause), ends the run as Esc does. The release reaches the window
                // before any widget, so it is placed by where it happened.
                if (on_stop_button(*static_cast<QMouseEvent*>(e))) escaped = true;
                return true;
            case QEvent::Close:
                if (watched == stop_button_.window() || watched == stop_button_.window()->windowHandle()) {
                    escaped = true;
                    close_wanted = true;
                }
                return true;
            case QEvent::Timer: return watched == &idle_ || watched == &stop_;
            case QEvent::KeyRelease: case QEvent::ShortcutOverride: case QEvent::Shortcut:
            case QEvent::MouseButtonPress: case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: case QEvent::Wheel: case QEvent::ContextMenu:
            case QEvent::NonClientAreaMouseButtonPress: case QEvent::NonClientAreaMouseButtonRelease:
            case QEvent::NonClientAreaMouseButtonDblClick: case QEvent::NonClientAreaMouseMove:
            case QEvent::TabletPress: case QEvent::TabletMove: case QEvent::TabletRelease:
            case QEvent::TouchBegin: case QEvent::TouchUpdate: case QEvent::TouchEnd: case QEvent::TouchCancel:
            case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop: case QEvent::InputMethod:
                return true;
            default:
                return false;
        }
    }

    bool on_stop_button(const QMouseEvent& m) const {
        if (!stop_button_.isVisible() || m.button() != Qt::LeftButton) return false;
        return stop_button_.rect().contains(stop_button_.mapFromGlobal(m.globalPosition().toPoint()));
    }

private:
    const QObject& idle_;
    const QObject& stop_;
    const QWidget& stop_button_;
    HeldInput held_;
};

}  // namespace

// The program's own forms (layers, colours, seam allowance, arrows, print preview...) a
// command shows while a macro runs get "Stop macro" as they open, as the boxes and
// dialogs of QtDialogs do on their own.
class FormStopOffer : public QObject {
public:
    FormStopOffer(std::function<bool()> running, std::function<void()> chosen)
        : running_(std::move(running)), chosen_(std::move(chosen)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* d = qobject_cast<QDialog*>(watched);
        if (!d || !d->isWindow() || qobject_cast<QMessageBox*>(d) || qobject_cast<QFileDialog*>(d)) return false;
        if (!d->testAttribute(Qt::WA_ShowModal) && !d->isModal()) return false;
        if (d->findChild<QPushButton*>("StopMacro") || !running_()) return false;
        QPushButton* stop = nullptr;
        if (auto* box = d->findChild<QDialogButtonBox*>()) {
            stop = box->addButton(QStringLiteral("Stop macro"), QDialogButtonBox::RejectRole);
        } else if (QLayout* layout = d->layout()) {
            stop = new QPushButton(QStringLiteral("Stop macro"), d);
            layout->addWidget(stop);
        } else {
            return false;
        }
        stop->setObjectName(QStringLiteral("StopMacro"));
        stop->setAutoDefault(false);
        QPointer<QDialog> dialog(d);
        connect(stop, &QPushButton::clicked, this, [this, dialog] {
            chosen_();
            if (dialog) dialog->reject();
        });
        return false;
    }

private:
    std::function<bool()> running_;
    std::function<void()> chosen_;
};

namespace {

// Turns the event loop now and then while a picture is drawn, so that the window repaints
// and Esc ends the picture. Other input of that time goes unheard: nothing may act on the
// drawing while it is drawn.
class PictureWatch : public QObject {
public:
    PictureWatch() { qApp->installEventFilter(this); }
    ~PictureWatch() override { qApp->removeEventFilter(this); }
    PictureWatch(const PictureWatch&) = delete;
    PictureWatch& operator=(const PictureWatch&) = delete;

    bool escape = false;
    // Lets the loop turn at most every few hundredths of a second.
    bool ask() {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(30)) return escape;
        last_ = now;
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        return escape;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (held_.for_new_box(watched)) return false;
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) escape = true;
            return true;
        case QEvent::Close:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
            return true;
        default:
            return e->isInputEvent();
        }
    }

private:
    std::chrono::steady_clock::time_point last_{};  // the first question looks at once
    HeldInput held_;
};
}  // namespace

DrawingAreaView::DrawingAreaView(MainController& c, QWidget* parent) : QWidget(parent), c_(c) {
    setObjectName("DrawFrame");
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(100, 100);
}

void DrawingAreaView::mark_dirty() {
    dirty_ = true;
    // Drawn from the event loop rather than inside the paint event, where the loop must
    // not turn; the paint event that follows shows it.
    if (!render_posted_) {
        render_posted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                render_posted_ = false;
                render_if_dirty();
            },
            Qt::QueuedConnection);
    }
    update();
}

void DrawingAreaView::render_if_dirty() { render(true); }

void DrawingAreaView::render(bool watched) {
    if (!dirty_ || drawing_picture_) return;
    dirty_ = false;
    canvas_.clear(c_.background_colour());
    drawing_picture_ = true;
    if (watched) {
        PictureWatch watch;
        c_.paint([&watch] { return watch.ask(); });
    } else {
        c_.paint();
    }
    drawing_picture_ = false;
    if (resize_waiting_) {
        resize_waiting_ = false;
        canvas_.resize(width(), height(), c_.background_colour());
        c_.bind_canvas(&canvas_, width(), height());
        mark_dirty();
    }
    if (watched) update();
}

void DrawingAreaView::paintEvent(QPaintEvent*) {
    render(false);
    QPainter p(this);
    // Only a blit: what was drawn in XOR since the last repaint stays as it is.
    p.drawImage(0, 0, canvas_.image());
}

void DrawingAreaView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (drawing_picture_) {
        resize_waiting_ = true;  // the canvas is being drawn on
        return;
    }
    canvas_.resize(width(), height(), c_.background_colour());
    c_.bind_canvas(&canvas_, width(), height());
    mark_dirty();
}

void DrawingAreaView::mouseMoveEvent(QMouseEvent* e) {
    QPoint p = e->position().toPoint();
    c_.mouse_move_pixel(p.x(), p.y());
    update();  // XOR drawing landed in the image
}

void DrawingAreaView::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() == Qt::RightButton) {
        QPoint p = e->position().toPoint();
        c_.right_button(p.x(), p.y());
        update();
    }
}

void DrawingAreaView::mouseReleaseEvent(QMouseEvent* e) {
    // A click is a left release inside the area; both clicks of a double click count.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
    c_.click();
    update();
}

MainWindowView::MainWindowView(MainController& c, std::filesystem::path glyph_folder, QWidget* parent)
    : QMainWindow(parent), c_(c), glyph_folder_(std::move(glyph_folder)) {
    setObjectName("Form1");
    // The menus, dialogs and panels keep the desktop's palette; only the drawing area and
    // the prompt pane paint colours of their own.
    setWindowTitle(QString::fromStdString(c_.caption()));

    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    status_ = new StatusPaneView(c_.status_pane(), central);
    status_->setObjectName("StatusPane");
    icon_pane_ = new QWidget(central);
    icon_pane_->setObjectName("IconPane");
    icon_pane_->setAutoFillBackground(true);
    icon_pane_->setFixedWidth(2 * (25 + ToolButtonSets::kBevelWidth + ToolButtonSets::kBorderWidth));
    area_ = new DrawingAreaView(c_, central);
    prompt_ = new PromptPaneView(c_.prompt_pane(), central);
    prompt_->setObjectName("PromptPane");
    // Beside the prompt that asks for the macro's pick: Esc ends only the pick.
    stop_button_ = new QPushButton(QStringLiteral("Stop macro"), central);
    stop_button_->setObjectName("StopMacro");
    stop_button_->setToolTip(QStringLiteral("End the running macro (Shift+Esc)"));
    stop_button_->setFocusPolicy(Qt::NoFocus);
    stop_button_->hide();
    connect(stop_button_, &QPushButton::clicked, this, [this] { stop_macro(); });

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(icon_pane_);
    middle->addWidget(area_, 1);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(status_);
    column->addLayout(middle, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(4);
    bottom->addWidget(prompt_, 1);
    bottom->addWidget(stop_button_);
    column->addLayout(bottom);
    setCentralWidget(central);

    for (ToolButton& b : c_.buttons().buttons()) {
        auto* v = new TKesButton(b, icon_pane_);
        std::string glyph = b.GlyphFile;
        v->SetGlyphFile((glyph_folder_ / glyph).string());
        connect(v, &QToolButton::clicked, this, [this, &b] {
            c_.tool_button_click(b);
            area_->update();
        });
        buttons_.push_back(v);
    }
    build_menus();

    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, [this] { idle_tick(); });
    stop_timer_.setSingleShot(true);
    connect(&stop_timer_, &QTimer::timeout, this, [this] { stop_macro(); });
    installEventFilter(this);
    area_->installEventFilter(this);
    c_.set_sink(this);
    menus_changed();
    set_stop_check([this] { return long_work_stop(); });
    form_stop_ = std::make_unique<FormStopOffer>([this] { return c_.macro_running(); },
                                                 [this] {
                                                     c_.context().reporter.note_macro_stop();
                                                     macro_stop_wanted();
                                                 });
    QCoreApplication::instance()->installEventFilter(form_stop_.get());
}

MainWindowView::~MainWindowView() {
    if (form_stop_) QCoreApplication::instance()->removeEventFilter(form_stop_.get());
    set_stop_check({});
    idle_.stop();
    stop_timer_.stop();
    c_.set_sink(nullptr);
}

bool MainWindowView::long_work_stop() {
    // A macro looks at Esc on its own, and ends as a macro ends on it.
    if (TFunction* f = current_command(c_.context()); f && f->macro_running) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_work_check_) return false;
    next_work_check_ = now + std::chrono::milliseconds(50);
    // How far it is goes after the prompt line, as the pane shows progress.
    const WorkProgress p = work_progress();
    if (p.total > 0) c_.prompt_pane().show_progress(" " + std::to_string(100 * p.done / p.total) + "%");
    return cancel_requested();
}

QAction* MainWindowView::make_action(MenuItem& item, QWidget* owner) {
    auto* a = new QAction(q(item.Caption), owner);
    a->setObjectName(q(item.Name));
    a->setProperty("Tag", item.Tag);
    a->setCheckable(item.checkable);
    connect(a, &QAction::triggered, this, [this, &item] {
        c_.menu_click(item);
        // The model decides the check marks, not the toolkit's toggling.
        menus_changed();
        area_->update();
    });
    actions_[&item] = a;
    return a;
}

void MainWindowView::build_menus() {
    std::function<void(QMenu*, MenuItem&)> fill = [&](QMenu* menu, MenuItem& parent) {
        menu->setSeparatorsCollapsible(false);
        for (auto& child : parent.items) {
            if (child->is_separator()) {
                actions_[child.get()] = menu->addSeparator();
            } else if (!child->items.empty()) {
                QMenu* sub = menu->addMenu(q(child->Caption));
                sub->setObjectName(q(child->Name));
                menus_[child.get()] = sub;
                actions_[child.get()] = sub->menuAction();
                fill(sub, *child);
            } else {
                menu->addAction(make_action(*child, menu));
            }
        }
    };
    auto& top = c_.menu().top;
    for (std::size_t i = 0; i + 1 < top.size(); ++i) {
        QMenu* m = menuBar()->addMenu(q(top[i]->Caption));
        m->setObjectName(q(top[i]->Name));
        menus_[top[i].get()] = m;
        actions_[top[i].get()] = m->menuAction();
        fill(m, *top[i]);
        // A menu closed with Esc leaves the menu bar holding the keys, where letters are
        // mnemonics; typed text belongs to the command line.
        connect(m, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (!QApplication::activePopupWidget()) area_->setFocus(Qt::PopupFocusReason);
            });
        });
    }
    // Shortcuts of a hidden menu never fire: the hot keys live on the window itself.
    for (auto& hk : c_.menu().hot_keys().items) {
        QAction* a = make_action(*hk, this);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    poly_popup_ = new QMenu(this);
    poly_popup_->setObjectName("PolyMenu");
    connect(poly_popup_, &QMenu::aboutToHide, this, [this] {
        if (auto fn = std::exchange(poly_hidden_, nullptr)) fn();
    });
    for (auto& p : c_.poly_menu().items) {
        if (p->is_separator()) {
            poly_popup_->addSeparator();
            continue;
        }
        auto* a = poly_popup_->addAction(q(p->Caption));
        a->setObjectName(q(p->Name));
        MenuItem* item = p.get();
        // The choice runs after the handler that opened the popup has returned.
        connect(a, &QAction::triggered, this, [this, item] {
            QTimer::singleShot(0, this, [this, item] {
                c_.poly_menu_click(*item);
                area_->update();
            });
        });
    }
}

void MainWindowView::sync_action(QAction* a, const MenuItem& item) {
    a->setVisible(item.Visible || &item == &c_.menu().hot_keys() || a->parent() == this);
    a->setEnabled(item.Enabled);
    if (item.checkable) a->setChecked(item.Checked);
    if (!item.is_separator() && item.items.empty())
        a->setShortcut(QKeySequence(q(item.ShortCut), QKeySequence::PortableText));
}

void MainWindowView::menus_changed() {
    for (auto& [item, a] : actions_) sync_action(a, *item);
    for (auto& [item, m] : menus_) m->setEnabled(item->Enabled || item->items.empty());
}

TKesButton* MainWindowView::button(const std::string& name) const {
    for (TKesButton* b : buttons_)
        if (b->model().Name == name) return b;
    return nullptr;
}

QAction* MainWindowView::action(const std::string& name) const {
    for (auto& [item, a] : actions_)
        if (item->Name == name) return a;
    return nullptr;
}

void MainWindowView::icon_set_shown() {
    if (c_.buttons().built()) icon_pane_->setFixedWidth(c_.buttons().panel_width);
    for (TKesButton* b : buttons_) b->sync();
}

void MainWindowView::buttons_changed() {
    for (TKesButton* b : buttons_) b->setEnabled(b->model().enabled);
}

void MainWindowView::status_changed(bool forced) {
    status_->update_status(forced);
    setWindowTitle(q(c_.caption()));
}

void MainWindowView::repaint_drawing() { area_->mark_dirty(); }

// XOR drawing reaches the screen with the next paint, which the area asks for only once
// the handler that drew has returned; a box opened before that would cover an old picture.
void MainWindowView::show_drawing_now() {
    // A box raised by the drawing's own paint (a system error) finds it being shown.
    if (area_->isVisible() && !area_->testAttribute(Qt::WA_WState_InPaintEvent)) area_->repaint();
}

// The dialogs' backend keeps the hourglass; the window adds nothing of its own.
void MainWindowView::cursor_busy() {}
void MainWindowView::cursor_normal() {}

bool MainWindowView::cancel_requested() {
    BusyInput input(idle_, stop_timer_, *stop_button_);
    QCoreApplication::instance()->installEventFilter(&input);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(&input);
    if (input.close_wanted) close_requested();
    return input.escaped;
}

void MainWindowView::close_requested() {
    // Through the event loop, so the command that asked has finished first.
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindowView::popup_poly_menu(std::function<void()> on_hide) {
    poly_hidden_ = std::move(on_hide);
    poly_popup_->popup(QCursor::pos());
}

void MainWindowView::idle_wanted() {
    if (!idle_.isActive()) idle_.start();
}

void MainWindowView::macro_stop_shown(bool shown) { stop_button_->setVisible(shown); }

void MainWindowView::macro_stop_wanted() {
    stop_timer_.setInterval(0);
    stop_timer_.start();
}

void MainWindowView::stop_macro() {
    // Only between steps: a box still open, or a picture being drawn, is inside one.
    if (QApplication::activeModalWidget() || area_->drawing_picture()) {
        stop_timer_.setInterval(20);
        stop_timer_.start();
        return;
    }
    stop_timer_.stop();
    c_.stop_macro();
    area_->update();
}

void MainWindowView::idle_tick() {
    if (area_->drawing_picture()) return;  // the next tick goes on
    if (!c_.idle()) idle_.stop();
    area_->update();
}

void MainWindowView::show_about() {
    TABOUT box(c_.context().mouse_events_stopped, (glyph_folder_ / "About.bmp").string(),
               maker_web_page(c_.paths().settings_file), this);
    box.exec();
}

bool MainWindowView::key(int k, Qt::KeyboardModifiers mods, const QString& text) {
    switch (k) {
    case Qt::Key_Escape:
        // Shift+Esc is the window's "Stop macro"; without a macro it is Esc.
        if ((mods & Qt::ShiftModifier) && c_.macro_running()) {
            stop_macro();
            return true;
        }
        c_.key_press(27);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: c_.key_press(13); break;
    case Qt::Key_Backspace: c_.key_press(8); break;
    // Page Up and Down zoom; with Shift, or with the pointer over the prompt pane, they
    // scroll the pane back through the lines it showed.
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if ((mods & Qt::ShiftModifier) || prompt_->underMouse()) {
            c_.prompt_pane().scroll_back(k == Qt::Key_PageUp ? 3 : -3);
            return true;
        }
        if (k == Qt::Key_PageUp) c_.page_up();
        else c_.page_down();
        break;
    default: {
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        if (text.size() != 1) return false;
        QChar ch = text.at(0);
        if (ch.unicode() < 32 || ch.unicode() > 126) return false;
        c_.key_press(static_cast<char>(ch.unicode()));
        break;
    }
    }
    area_->update();
    return true;
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (key(ke->key(), ke->modifiers(), ke->text())) return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindowView::show_full_size() {
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) setGeometry(s->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
    area_->setFocus(Qt::ActiveWindowFocusReason);
}

void MainWindowView::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (c_.shown()) return;
    c_.form_show();
    area_->setFocus();
    status_changed(true);
}

void MainWindowView::closeEvent(QCloseEvent* e) {
    if (c_.close()) {
        idle_.stop();
        e->accept();
    } else {
        e->ignore();
    }
}

}  // namespace kes
