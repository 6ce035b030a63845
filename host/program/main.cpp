// pleiades-host: loads the Pleiades sensor plug-in the way the host application does and runs it on
// scenes. Exit status: 0 success, 1 a scene or the plug-in failed, 2 a usage error.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/plugin_loader/plugin_library.h"
#include "host/program/commands.h"
#include "host/program/default_plugin_path.h"
#include "host/program/interruption.h"

namespace {

constexpr int kUsageError = 2;

std::optional<std::filesystem::path> RunningExecutable() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return executable;
}

struct Request {
  std::string pluginPath;
  std::vector<std::filesystem::path> paths;
  bool dimap = false;
  bool json = false;
};

CLI::App* AddSceneCommand(CLI::App& app, const char* name, const char* description, const char* operand,
                          const char* operandHelp, Request& request) {
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option(operand, request.paths, operandHelp)->required()->type_name("PATH");
  command->add_flag("--dimap", request.dimap,
                    "the operands are DIMAP documents (a delivery's DIM_*.XML), not images; each is shown to "
                    "the plug-in under the name it expects, in a private temporary folder");
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  CatchInterruptions();
  Request request;
  CLI::App app("Loads the Pleiades sensor plug-in as the host application does and runs it on scenes.",
               "pleiades-host");
  app.set_version_flag("--version", std::string("pleiades-host ") + PLEIADES_HOST_VERSION);
  app.add_option("--plugin", request.pluginPath,
                 "the plug-in library to load (default: " PLEIADES_PLUGIN_FILE_NAME
                 " beside this program, else the one of its build)")
      ->type_name("PATH");
  app.footer("Exit status: 0 success, 1 a scene or the plug-in failed, 2 a usage error.");
  app.require_subcommand(1);
  app.fallthrough();
  CLI::App* info = AddSceneCommand(app, "info", "summary of each scene: validity, metadata, generic parameters",
                                   "IMAGE", "image files (their support files lie beside them)", request);
  info->add_flag("--json", request.json,
                 "one JSON document a line for each scene: valid, tree (the whole metadata tree) and "
                 "genericParameters");
  CLI::App* check = AddSceneCommand(app, "check", "validity of many images; folders are walked", "PATH",
                                    "image files or folders (.tif, .tiff, .jp2 are taken; with --dimap .xml)", request);
  CLI::App* view = AddSceneCommand(app, "view", "show the support file of a scene", "IMAGE", "one image file", request);
  view->get_option("IMAGE")->expected(1);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : kUsageError;
  }

  try {
    const std::filesystem::path pluginPath =
        request.pluginPath.empty() ? DefaultPluginPath(RunningExecutable()) : std::filesystem::path(request.pluginPath);
    const PluginLibrary plugin(pluginPath);
    if (plugin.Exports().instanceSupportsUnicode() != 1) {
      std::fprintf(stderr, "pleiades-host: the plug-in %s does not take wide text\n", pluginPath.c_str());
      return 1;
    }
    const CommandInput input{plugin.Exports(), request.paths, request.dimap};
    if (info->parsed()) return RunInfo(input, request.json);
    if (check->parsed()) return RunCheck(input);
    return RunView(input);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pleiades-host: %s\n", error.what());
    return 1;
  }
}
