#pragma once
// The command component: every drafting, editing, view and file action is one TFunction
// whose settings say which steps it runs and whose events are bound to the handlers of
// its command module. The step engine (engine.h) walks the step table built by Init.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/select.h"

namespace kes {

class object;
struct point;

// Flow: the step sequence of a command.
enum TMoveEnumType : int {
    fDone = 0,
    fMove = 1,
    fMoveMove = 2,
    fMoveMoveMove = 3,
    fMoveMoveMoveMove = 4,
    fSel = 5,
    fSelMove = 6,
    rSelMoveMove = 7,
    rSelMoveMoveMove = 8,
    rSelSel = 9,
    rSelSelSel = 10,
    fMacroMove = 11,
    fResize = 12,
};

// Step codes: the entries of a step table and the values of step_state.
namespace step {
inline constexpr int kErrorRequested = 0;
inline constexpr int kCancel = 1;  // what a cancel request writes
inline constexpr int kPickOne = 2;
inline constexpr int kStart = 3;
inline constexpr int kPointOne = 4;  // waiting; +1 receiving input
inline constexpr int kPointTwo = 6;
inline constexpr int kPointThree = 8;
inline constexpr int kPointFour = 10;
inline constexpr int kDone = 12;
inline constexpr int kMacroEnd = 13;  // error path; ends the macro table
inline constexpr int kPickTwo = 16;
inline constexpr int kPickThree = 17;

constexpr bool is_waiting_point(int s) { return s == 4 || s == 6 || s == 8 || s == 10; }
constexpr bool is_point_input(int s) { return s == 5 || s == 7 || s == 9 || s == 11; }
constexpr bool is_pick(int s) { return s == kPickOne || s == kPickTwo || s == kPickThree; }
// 0 to 3 for the point steps 4/5 to 10/11.
constexpr int point_index(int s) { return (s - 4) / 2; }
// 0 to 2 for the pick steps.
constexpr int pick_index(int s) { return s == kPickOne ? 0 : s == kPickTwo ? 1 : 2; }
}  // namespace step

inline constexpr int kStepTableSize = 9;
using StepTable = std::array<std::int8_t, kStepTableSize>;

// The table that Init builds for a flow; a value outside 1 to 12 builds fDone's.
// Entries past the listed ones are 0, which the engine treats as the error path.
StepTable step_table_for(int flow);

class TFunction;

// A command's macro runs; the interpreter's run class derives from it.
class MacroRun {
public:
    virtual ~MacroRun() = default;
};

// Handler-owned values kept between steps and between runs (Init does not clear them).
struct FunctionScratch {
    std::array<double, 16> reals{};
    std::array<long, 16> ints{};
    std::array<point*, 8> points{};
    std::array<object*, 8> objects{};
};

// Events. Sender is the command; every other argument is by reference.
using SelOneEvent = std::function<void(TFunction&, SelBackup&, bool&)>;
using SelTwoEvent = std::function<void(TFunction&, SelBackup&, SelBackup&, bool&)>;
using SelAllEvent = std::function<void(TFunction&, SelBackup&, SelBackup&, SelBackup&, bool&)>;
using ErrorFlagEvent = std::function<void(TFunction&, bool&)>;
using CreateEvent = std::function<void(TFunction&)>;
using PointEvent = std::function<void(TFunction&, double&, double&, SelBackup&, SelBackup&, SelBackup&, bool&)>;
using ValueEvent = std::function<void(TFunction&, double&, SelBackup&, SelBackup&, SelBackup&, bool&)>;
using AccelEvent = std::function<void(TFunction&, char&, bool& processed, bool& error)>;

// Prompt defaults.
inline constexpr std::string_view kDefaultDonePrompt = "Done";
inline constexpr std::string_view kDefaultErrorPrompt = "*Cancel*";
inline constexpr std::string_view kDefaultMovingPrompts[4] = {
    "Enter a point, <ESC> to cancel: ", "Second point, <ESC> to cancel: ", "Third point, <ESC> to cancel: ",
    "Forth point, <ESC> to cancel: "};

// The moving, done and error prompts: "*" shows nothing, empty shows the default.
std::string_view effective_prompt(const std::string& value, std::string_view default_text);

class TFunction {
public:
    TFunction() = default;
    explicit TFunction(std::string name) : Name(std::move(name)) {}
    TFunction(const TFunction&) = delete;
    TFunction& operator=(const TFunction&) = delete;
    ~TFunction();

    // Component settings.
    std::string Name;
    int Tag = 0;
    std::vector<std::string> Prompts;
    TMoveEnumType Flow = fDone;
    FuncOptions Option;
    FuncSelEnum SelOneType = fNone;
    FuncSelEnum SelTwoType = fNone;
    FuncSelEnum SelThreeType = fNone;
    bool RefreshWhenDone = false;
    bool ChangedWhenDone = false;
    bool Repeat = false;
    std::uint32_t Help = 0;
    std::string StartPrompt;
    std::string DonePrompt;
    std::string ErrorPrompt;
    std::string MovingOnePrompt;
    std::string MovingTwoPrompt;
    std::string MovingThreePrompt;
    std::string MovingFourPrompt;
    std::string SelOnePrompt;
    std::string SelTwoPrompt;
    std::string SelThreePrompt;

    // Events: the point-step events are kept per step, with the named ones as aliases.
    SelOneEvent OnSelOne;
    SelTwoEvent OnSelTwo;
    SelAllEvent OnSelThree;
    ErrorFlagEvent OnCleanUp;
    ErrorFlagEvent OnStart;
    CreateEvent OnCreate;
    SelAllEvent OnDone;
    SelAllEvent OnError;
    std::array<PointEvent, 4> OnMoving;
    std::array<PointEvent, 4> OnInput;
    std::array<PointEvent, 4> OnTypedInput;
    std::array<ValueEvent, 4> OnSingleInput;
    std::array<AccelEvent, 4> OnAccel;

    PointEvent& OnMovingOne = OnMoving[0];
    PointEvent& OnMovingTwo = OnMoving[1];
    PointEvent& OnMovingThree = OnMoving[2];
    PointEvent& OnMovingFour = OnMoving[3];
    PointEvent& OnInputOne = OnInput[0];
    PointEvent& OnInputTwo = OnInput[1];
    PointEvent& OnInputThree = OnInput[2];
    PointEvent& OnInputFour = OnInput[3];
    PointEvent& OnTypedInputOne = OnTypedInput[0];
    PointEvent& OnTypedInputTwo = OnTypedInput[1];
    PointEvent& OnTypedInputThree = OnTypedInput[2];
    PointEvent& OnTypedInputFour = OnTypedInput[3];
    ValueEvent& OnSingleInputOne = OnSingleInput[0];
    ValueEvent& OnSingleInputTwo = OnSingleInput[1];
    ValueEvent& OnSingleInputThree = OnSingleInput[2];
    ValueEvent& OnSingleInputFour = OnSingleInput[3];
    AccelEvent& OnAccelOne = OnAccel[0];
    AccelEvent& OnAccelTwo = OnAccel[1];
    AccelEvent& OnAccelThree = OnAccel[2];
    AccelEvent& OnAccelFour = OnAccel[3];

    // Run-time state.
    std::vector<std::unique_ptr<MacroRun>> macro_runs;
    int macro_running = 0;
    bool quiet = false;
    object* work_object = nullptr;
    object* preview_object = nullptr;
    FunctionScratch scratch;
    std::array<SelBackup, 3> sel;
    SelBackup& SelOne = sel[0];
    SelBackup& SelTwo = sel[1];
    SelBackup& SelThree = sel[2];
    StepTable steps{};
    int step_index = 0;
    bool error = false;
    // A handler ended the command on its error path with nothing to do (a measure shown,
    // an answer that changes nothing): that cancel is no failure. Cleared at each start.
    bool nothing_to_do = false;
    // Something the command asked for went unanswered, or it showed an error, where that
    // fails it (the batch tool): a command that runs a macro then ends by its error path.
    // Cleared at each start.
    bool failed = false;
    // A refusal was shown while it was the newest command: a macro that started it stops
    // once it has ended. Cleared at each start.
    bool refused = false;
    std::uint8_t recovery = 0;
    std::int8_t step_state = 0;
    std::string command_name;
    // The step was reached while another command was on top; it is entered (prompt,
    // queue, selection) when the command next receives input.
    bool step_entry_pending = false;

    // Operations that fire the events.
    void Create();
    void Init();
    void Start();
    void CleanUp();
    void Done();
    void Error();
    void SelOneOp();
    void SelTwoOp();
    void SelThreeOp();
    // n is the point step, 0 to 3. The handlers get copies of the coordinates.
    void Moving(int n, double x, double y);
    void Input(int n, double x, double y);
    void TypedInput(int n, double x, double y);
    // False when the step has no single-input handler.
    bool SingleInput(int n, double value);
    void Accel(int n, char key, bool& processed);

    // Step-table builders; each writes its row from the first entry on.
    void done();
    void move();
    void move_move();
    void move_move_move();
    void move_move_move_move();
    void sel_();
    void sel_move();
    void sel_move_move();
    void sel_move_move_move();
    void sel_sel();
    void sel_sel_sel();
    void macro_move();
    void sel_move_expand_resize();

    // The prompt of point step n (0 to 3) by the prompt rule.
    std::string_view moving_prompt(int n) const;
    const std::string& sel_prompt(int n) const;

private:
    void write_row(int flow);
};

// One stored command definition; a command module holds a table of them in component
// order, and the registry keeps that order.
struct CommandDef {
    const char* name = "";
    TMoveEnumType flow = fDone;
    FuncOptions option{};
    FuncSelEnum sel_one = fNone;
    FuncSelEnum sel_two = fNone;
    FuncSelEnum sel_three = fNone;
    bool refresh_when_done = false;
    bool changed_when_done = false;
    bool repeat = false;
    std::uint32_t help = 0;
    int tag = 0;
    const char* start_prompt = "";
    const char* done_prompt = "";
    const char* error_prompt = "";
    const char* moving_prompts[4] = {"", "", "", ""};
    const char* sel_prompts[3] = {"", "", ""};
};

// Copies a stored definition into the component's settings.
void apply_definition(TFunction& f, const CommandDef& def);

// A data module: owns its command components in component order.
class CommandModule {
public:
    explicit CommandModule(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // Adds a component made from the definition; returns it for binding handlers.
    TFunction& add(const CommandDef& def);
    // By component name, compared case-insensitively; null when absent.
    TFunction* find(std::string_view name) const;
    const std::vector<std::unique_ptr<TFunction>>& components() const { return components_; }

private:
    std::string name_;
    std::vector<std::unique_ptr<TFunction>> components_;
};

// True when any event of the command is bound.
bool has_bound_handlers(const TFunction& f);

// The command registry: the components of the modules, in module order.
class CommandRegistry {
public:
    void clear() { list_.clear(); }
    void register_module(const CommandModule& m);
    void add(TFunction& f) { list_.push_back(&f); }
    // The first command with bound handlers whose upper-cased name equals `upper_name`
    // (already upper-cased).
    TFunction* find(std::string_view upper_name);
    bool exists(std::string_view upper_name) { return find(upper_name) != nullptr; }
    const std::vector<TFunction*>& commands() const { return list_; }

private:
    std::vector<TFunction*> list_;
};

std::string upper_case(std::string_view s);

}  // namespace kes
