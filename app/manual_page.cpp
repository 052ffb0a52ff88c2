/*
 * Builds the manual page as one roff string. Commands and options come from the CLI11 app, walked
 * once for the synopsis and again for the option sections, both times through the same filter.
 * Text taken from the app is escaped by roff() first and font marks are put round the result,
 * because escaping marked-up text would print the marks.
 */
#include "app/manual_page.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <string>

namespace fh::app {
namespace {

// Text as roff prints it: backslashes and hyphens escaped, and no line that roff would take for a request.
std::string roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    // Escapes are picked per input character, while the line-start test looks at what is already
    // written: ".-x" becomes "\&.\-x", but the dot in "a.b" stays bare.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else if ((c == '.' || c == '\'') && (out.empty() || out.back() == '\n'))
      out += std::string("\\&") + c;
    else
      out += c;
  }
  return out;
}

// "--frames N", "--window [WxH]", "--tap FRAME:X,Y ...": the option as a reader types it.
std::string usage(const CLI::Option& option) {
  // For --tap this gives "\fB\-\-tap\fR \fIFRAME:X,Y\fR ...", already roff, so it must not go
  // through roff() again.
  std::string text = "\\fB" + roff(option.get_name()) + "\\fR";
  if (!option.get_type_name().empty()) text += " \\fI" + roff(option.get_type_name()) + "\\fR";
  if (option.get_expected_max() > 1) text += " ...";
  return text;
}

// Options shown in --help: CLI11 hides those of the empty group (--man itself).
bool shown(const CLI::Option* option) {
  // An option without a long name is left out as well, so a positional or a short-only flag would
  // not reach the page.
  return !option->get_group().empty() && !option->get_lnames().empty();
}

void options_of(const CLI::App& app, std::ostringstream& page) {
  for (const CLI::Option* option : app.get_options(shown)) {
    // .TP takes the next line as the tag and what follows as its indented text, so usage() has to
    // stay on one line.
    page << ".TP\n" << usage(*option) << '\n' << roff(option->get_description()) << '\n';
  }
}

void synopsis_of(const CLI::App& app, const std::string& words, std::ostringstream& page) {
  page << ".B " << roff(words) << '\n';
  for (const CLI::Option* option : app.get_options(shown))
    if (option->get_name() != "--help") page << "[" << usage(*option) << "]\n";
  // Without this break roff would fill the next command's synopsis onto the same line.
  page << ".br\n";
}

}  // namespace

std::string manual_page(const CLI::App& cli, const std::string& version) {
  std::ostringstream page;
  page << ".TH FIELDHOP 6 \"\" \"fieldhop " << roff(version) << "\" \"Games\"\n"
       << ".SH NAME\nfieldhop \\- " << roff("drive a harvester, reap the fields, sell the crop") << '\n'
       << ".SH SYNOPSIS\n";
  synopsis_of(cli, "fieldhop", page);
  // The empty filter asks CLI11 for every subcommand; the call without an argument gives only
  // those met in parsing.
  for (const CLI::App* sub : cli.get_subcommands({})) synopsis_of(*sub, "fieldhop " + sub->get_name(), page);
  page << ".SH DESCRIPTION\n"
       << roff(cli.get_description()) << '\n'
       << ".PP\n"
       << roff(
              "Without --headless the game opens a window where there is a display, and plays headless, "
              "saying so, where there is none. The window can be resized: the game keeps its 9:16 "
              "layout, between black bars where the window is of another shape. F11 or Alt+Enter "
              "switches fullscreen on and off. A player's window opens where and at the size it was "
              "last left, unless --window gives a size.")
       << "\n.SH OPTIONS\n";
  options_of(cli, page);
  for (const CLI::App* sub : cli.get_subcommands({})) {
    page << ".SH \"" << roff("COMMAND " + sub->get_name()) << "\"\n" << roff(sub->get_description()) << '\n';
    options_of(*sub, page);
  }
  // From here on the text is fixed, not drawn from the option table: a change to the data files,
  // their folder or the exit codes has to be made here by hand.
  page << ".SH FILES\n"
       << ".TP\n\\fI$XDG_DATA_HOME/fieldhop/\\fR (\\fI~/.local/share/fieldhop/\\fR "
       << roff("when XDG_DATA_HOME is unset") << ")\n"
       << roff(
              "The player's data folder, unless --data-dir names another: prefs.sqlite3 (the profile), "
              "analytics.jsonl (the journal fieldhop report reads) and window.json (where the window was "
              "last left). The game makes the folder on its first save, and says so, naming it, when it "
              "cannot.")
       << "\n.TP\n\\fI/usr/share/games/fieldhop/\\fR\n"
       << roff("The game's asset files, once installed.") << '\n'
       << ".SH ENVIRONMENT\n.TP\n.B XDG_DATA_HOME\n"
       << roff("Where the data folder goes; an empty or relative value counts as unset.") << '\n'
       << ".SH EXIT STATUS\n"
       << roff(
              "0 when the run did what it was asked, 1 when it failed (a broken asset, a replay that "
              "differs, a bot that could not finish), and CLI11's own codes for a mistaken command line.")
       << '\n';
  return page.str();
}

}  // namespace fh::app
