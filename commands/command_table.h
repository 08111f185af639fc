#pragma once
// A command module's stored definition: one row per TFunction, in component order. The
// modules build their components from these rows and then bind the handlers they have.
#include <span>
#include <string_view>

#include "shell/function.h"

namespace kes {

struct CommandRow {
    CommandDef def;
    // The component's Prompts string table, for the few commands that use one.
    std::span<const char* const> prompts{};

    // Settings in the order the tables read best; each returns the changed row.
    constexpr CommandRow options(FuncOptions o) const {
        CommandRow r = *this;
        r.def.option = o;
        return r;
    }
    constexpr CommandRow select(FuncSelEnum one, FuncSelEnum two = fNone, FuncSelEnum three = fNone) const {
        CommandRow r = *this;
        r.def.sel_one = one;
        r.def.sel_two = two;
        r.def.sel_three = three;
        return r;
    }
    // Point step n, 1 to 4.
    constexpr CommandRow moving(int n, const char* text) const {
        CommandRow r = *this;
        r.def.moving_prompts[n - 1] = text;
        return r;
    }
    // Pick step n, 1 to 3.
    constexpr CommandRow sel_prompt(int n, const char* text) const {
        CommandRow r = *this;
        r.def.sel_prompts[n - 1] = text;
        return r;
    }
    constexpr CommandRow start_prompt(const char* text) const {
        CommandRow r = *this;
        r.def.start_prompt = text;
        return r;
    }
    constexpr CommandRow done_prompt(const char* text) const {
        CommandRow r = *this;
        r.def.done_prompt = text;
        return r;
    }
    constexpr CommandRow error_prompt(const char* text) const {
        CommandRow r = *this;
        r.def.error_prompt = text;
        return r;
    }
    constexpr CommandRow string_table(std::span<const char* const> lines) const {
        CommandRow r = *this;
        r.prompts = lines;
        return r;
    }
};

// The three flags of a row: RefreshWhenDone, ChangedWhenDone, Repeat.
enum CommandFlags : unsigned {
    kNoFlags = 0,
    kRefresh = 1,
    kChanged = 2,
    kRepeat = 4,
    kRC = kRefresh | kChanged,
    kRCP = kRefresh | kChanged | kRepeat,
};

constexpr CommandRow command_row(const char* name, TMoveEnumType flow, unsigned flags, std::uint32_t help) {
    CommandRow r;
    r.def.name = name;
    r.def.flow = flow;
    r.def.refresh_when_done = (flags & kRefresh) != 0;
    r.def.changed_when_done = (flags & kChanged) != 0;
    r.def.repeat = (flags & kRepeat) != 0;
    r.def.help = help;
    return r;
}

// Adds one component per row to the module, in row order.
void build_module(CommandModule& module, std::span<const CommandRow> rows);

// True when a handler of the command's module is bound to any of its events. A command
// without handlers is listed but unavailable: its menu items and buttons stay disabled.
bool command_bound(const TFunction& f);

// The row of that name (compared case-insensitively), or null.
const CommandRow* find_row(std::span<const CommandRow> rows, std::string_view name);

}  // namespace kes
