#pragma once
// SaveGradeTable and ReadGradeTable: the arrows of picked objects to a grading table,
// and a table's arrows onto points picked one after the other.
#include <filesystem>
#include <memory>
#include <string>

#include "commands/command_env.h"
#include "commands/grading_table.h"

namespace kes {

class BackupType;
class CommandModule;
class TFunction;
struct SelBackup;

class GradeTableCommands {
public:
    explicit GradeTableCommands(CommandEnv& env) : env_(env) {}
    GradeTableCommands(const GradeTableCommands&) = delete;
    GradeTableCommands& operator=(const GradeTableCommands&) = delete;

    void bind(CommandModule& module);
    // The writer's text of the picked objects' arrows, in pick order.
    static std::string table_text(SelectType& objects, std::string_view description);
    // Writes the file; tests replace it to simulate a full disk.
    GradeFileWriter writer = write_new_file;

private:
    void save_sel_one(TFunction& f, SelBackup& one, bool& error);
    void read_start(TFunction& f, bool& error);
    void read_sel_one(TFunction& f, SelBackup& one, bool& error);
    void read_error(TFunction& f, SelBackup& one);
    void read_clean_up();
    // Skips the current arrow's records.
    void skip_arrow();
    // Gives the command a fresh pick for the next arrow and prompts for it.
    void next_pick(TFunction& f, SelBackup& one);
    void prompt_for_current(TFunction& f);

    CommandEnv& env_;
    // The state of the running ReadGradeTable.
    GradeTable table_;
    std::filesystem::path file_;
    std::size_t next_ = 0;  // the record whose arrow is placed next
    std::unique_ptr<BackupType> picks_;  // the picks' records, as one
    FuncOptions options_;
};

}  // namespace kes
