#include "cli/usage.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/diagnostics.h"
#include "cli/shown_name.h"
#include "cli/subcommand.h"
#include "core/sources/image_stack.h"
#include "core/sources/vdb_source.h"

namespace voxloom::cli {
namespace {

// The command as typed: "voxloom-cli" or "voxloom-cli convert".
std::string CommandName(const CLI::App& command) {
  std::string name = command.get_name();
  for (const CLI::App* parent = command.get_parent(); parent != nullptr;
       parent = parent->get_parent()) {
    name = parent->get_name() + " " + name;
  }
  return name;
}

// The deepest subcommand that the arguments reached, where the error belongs.
const CLI::App& ReachedCommand(const CLI::App& program) {
  const CLI::App* command = &program;
  for (bool deeper = true; deeper;) {
    deeper = false;
    for (const CLI::App* sub : command->get_subcommands()) {
      command = sub;
      deeper = true;
      break;
    }
  }
  return *command;
}

// The help of command, as its --help prints it. CLI::App::help would give the help of the
// subcommand parsed instead, which for the program is help itself.
std::string HelpOf(const CLI::App& command) {
  return command.get_formatter()->make_help(&command, CommandName(command),
                                            CLI::AppFormatMode::Normal);
}

// CLI11's help, except that a flag's value when given alone stays out of its name (--slices,
// not --slices{0}): the flag's own text says what it means.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_name(const CLI::Option* option, bool positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, positional);
    for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{')) {
      name.erase(open, name.find('}', open) - open + 1);
    }
    return name;
  }
};

// For a word CLI11 could not place: the hint when an option of command that takes its value
// only as --name=N was given bare, since the word after it was then meant as its value.
std::string BareValueFlagHint(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_expected_min() != 0 || option->count() == 0 || option->get_lnames().empty()) {
      continue;
    }
    const std::string& name = option->get_lnames().front();
    const std::string bare = option->get_flag_value(name, "");
    if (bare == "true") continue;  // a plain flag takes no value at all
    const std::vector<std::string>& given = option->results();
    if (std::find(given.begin(), given.end(), bare) == given.end()) continue;
    return "; --" + name + " takes its value as --" + name + "=N";
  }
  return "";
}

}  // namespace

void DescribeProgram(CLI::App& program) {
  program.formatter(std::make_shared<HelpFormatter>());
  program.name(std::string(kProgramName));
  program.description(
      "Converts comma-delimited voxel text (three sizes, then one value per cell, x fastest) "
      "into POV-Ray df3 density files of 8, 16 or 32 bits per cell: whole numbers are clamped "
      "into the cell's range (0 to 255 at 8 bits), real numbers mapped linearly by --range.");
  // The optional parts of the build follow the version, so that a user can tell what this one reads.
  const std::optional<std::string> vdb = VdbLibraryVersion();
  const std::optional<std::string> tiff = TiffLibraryVersion();
  program.set_version_flag("-v,--version",
                           std::string(kProgramName) + " " VOXLOOM_VERSION + "\nvdb: " +
                               (vdb ? "OpenVDB " + *vdb : "not built") +
                               "\ntiff: " + (tiff ? *tiff : "not built"));
  program.require_subcommand(1);
  program.footer("Exit status: 0 when every input succeeded, 1 when any failed, 2 for a usage "
                 "error.\nSee voxloom-cli(1) for examples.");
}

ExitStatus ReportParseError(const CLI::App& program, const CLI::ParseError& error) {
  if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
    const CLI::App& command = ReachedCommand(program);
    if (error.get_name() == "CallForVersion") {
      std::cout << error.what() << '\n';
    } else {
      std::cout << HelpOf(command);
    }
    return ExitStatus::kSuccess;
  }
  const CLI::App& command = ReachedCommand(program);
  // CLI11 asks for a subcommand before it looks at what it could not place; the word that
  // stands where the subcommand should says more.
  if (&command == &program && program.remaining_size() > 0) {
    const std::string word = program.remaining().front();
    return ReportUsageError(command, (word.starts_with('-') ? "unknown option "
                                                            : "unknown subcommand ") +
                                         QuotedName(word));
  }
  std::string message = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    message += BareValueFlagHint(command);
  }
  return ReportUsageError(command, message);
}

Subcommand AddHelpCommand(CLI::App& program) {
  auto topic = std::make_shared<std::string>();
  CLI::App* command = program.add_subcommand("help", "Print this help, or the help of COMMAND");
  command->add_option("COMMAND", *topic, "The subcommand to explain")->type_name("");
  const CLI::App& whole = program;
  return {command, [&whole, command, topic] {
            const std::vector<const CLI::App*> named = whole.get_subcommands(
                [&](const CLI::App* sub) { return sub->get_name() == *topic; });
            if (!topic->empty() && named.empty()) {
              return ReportUsageError(*command, "unknown subcommand " + QuotedName(*topic));
            }
            std::cout << HelpOf(topic->empty() ? whole : *named.front());
            return ExitStatus::kSuccess;
          }};
}

ExitStatus ReportUsageError(const CLI::App& command, std::string_view message) {
  const std::string name = CommandName(command);
  std::cerr << ProgramMessage(message)
            << CLI::Formatter().make_usage(&command, name)
            << "Try '" << name << " --help' for more information.\n";
  return ExitStatus::kUsage;
}

}  // namespace voxloom::cli
