#pragma once

#include <CLI/CLI.hpp>

#include <functional>

#include "cli/exit_status.h"

namespace voxloom::cli {

// One subcommand of voxloom-cli: the CLI11 subcommand that holds its options and arguments,
// and what runs it once they are parsed. Each subcommand's file adds itself to the program
// with its Add...Command(CLI::App& program) function below, declared here and nowhere else.
struct Subcommand {
  CLI::App* app = nullptr;
  std::function<ExitStatus()> run;
};

// "convert [options] INPUT...": reads each input with the core's reader and writes it as a df3
// file, voxel text or raw bytes through the one output module. An input that fails to load is never written, and its output
// path is left as it was; the other inputs are still converted.
Subcommand AddConvertCommand(CLI::App& program);

// "check INPUT...": reads each input and writes nothing. Prints "FILE: X x Y x Z, N values" on
// standard output for a good input, the reader's error on standard error for a bad one.
Subcommand AddCheckCommand(CLI::App& program);

// "inspect FILE...": the figures of each input convert reads (df3, voxel text, NumPy, raw,
// image stacks), as text or one JSON object per file; exit status 0 when every file is sound.
Subcommand AddInspectCommand(CLI::App& program);

// "preview INPUT -o picture.png": a PNG of the three maximum-intensity projections of an input
// of any kind convert reads, or with --slices a montage of its z slices.
Subcommand AddPreviewCommand(CLI::App& program);

// "scene DF3 -o cloud.pov": a POV-Ray scene that renders the df3 file as it is.
Subcommand AddSceneCommand(CLI::App& program);

// "help [COMMAND]": prints the help of the program, or of COMMAND, as --help does.
Subcommand AddHelpCommand(CLI::App& program);

}  // namespace voxloom::cli
