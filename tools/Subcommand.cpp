/*
 * Runs the command line of tindral-cli for a list of Subcommand objects. CommandLine gives each of
 * them a CLI11 subcommand and lets it describe its options there; Run then parses the words, finds
 * the command that was named and calls its own Run. Help and usage lines are generated from the
 * same CLI11 options that do the parsing, so a changed option changes its help too. Errors that
 * CLI11 finds are reworded by Reason, and a UsageError thrown by a running command is printed in
 * the same form. The single-command functions at the end build a CommandLine holding just that
 * command.
 */
#include "Subcommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <deque>
#include <sstream>

#include "RowArguments.h"
#include "UsageError.h"
#include "TindralVersion.h"

namespace tindral {

// Ties the required mark to the sentence that Reason prints when the option is missing. Messages
// are tried in the order of these calls, so where DescribeRowOptions asks for -o before FILE, a
// line lacking both is told about -o.
CLI::Option* CommandDescription::Require(CLI::Option* option, std::string message) {
  option->required();
  whenMissing.emplace_back(option, std::move(message));
  return option;
}

namespace {

constexpr const char* kProgram = "tindral-cli";
constexpr std::size_t kWidth = 96;       // columns of the help text
constexpr std::size_t kNameColumn = 28;  // the widest option name that keeps its description beside it

// `text` as lines of at most kWidth columns; the first line continues `line`, the others start
// at column `indent`. A newline in `text` starts a new line.
std::string Wrap(std::string line, const std::string& text, std::size_t indent) {
  std::string wrapped;
  std::istringstream paragraphs(text);
  std::string paragraph;
  bool first = true;
  // Words are read with >>, so runs of spaces in the text shrink to one.
  while (std::getline(paragraphs, paragraph)) {
    if (!first) {
      wrapped += line + '\n';
      line = std::string(indent, ' ');
    }
    first = false;
    std::istringstream words(paragraph);
    std::string word;
    // True until a word is put on the line, even if the line already holds an indent or an
    // option's name. No space is added before the first word, so callers pad `line` themselves;
    // and a word too long for the width is left whole instead of breaking the line again and
    // again.
    bool lineEmpty = true;
    while (words >> word) {
      // The 1 is the space before the word: after 90 characters a word of 5 still fits (96), and
      // one of 6 goes to the next line.
      if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
        wrapped += line + '\n';
        line = std::string(indent, ' ');
        lineEmpty = true;
      }
      if (!lineEmpty) line += ' ';
      line += word;
      lineEmpty = false;
    }
  }
  // With an empty text the loop does not run, and `line` comes back as it was, plus a newline.
  // ProgramHelp uses this for its usage lines.
  return wrapped + line + '\n';
}

bool IsMany(const CLI::Option& option) {
  // True for options bound to a list. allow_extra_args(false) limits the values taken at each use,
  // not the number of uses, so --volume still counts as many.
  return option.get_items_expected_max() > 1;
}

// "-o, --output FILE", "--volume ROW=VOLUME", "FILE..."
std::string OptionName(const CLI::Option& option) {
  if (option.get_positional()) return option.get_name() + (IsMany(option) ? "..." : "");
  std::string name;
  for (const std::string& s : option.get_snames()) name += (name.empty() ? "-" : ", -") + s;
  for (const std::string& l : option.get_lnames()) name += (name.empty() ? "--" : ", --") + l;
  // A flag expects no value, so it gets no type name after it.
  if (option.get_expected_max() > 0 && option.get_type_size_max() > 0)
    name += ' ' + option.get_type_name();
  return name;
}

// The options of `app` in the order of the help: named options, the help last, then the rows.
std::vector<const CLI::Option*> HelpOrder(const CLI::App& app) {
  std::vector<const CLI::Option*> options = app.get_options();
  // The partition is stable, so each group keeps the order of declaration. The help flag is set
  // before a command describes itself, so it leads the second group and stands before FILE. Named
  // options declared after FILE, such as --part, move ahead of it.
  std::stable_partition(options.begin(), options.end(), [&](const CLI::Option* o) {
    return !o->get_positional() && o != app.get_help_ptr();
  });
  return options;
}

// "-o OUT.mid [--instrument ROW=PROGRAM]... FILE...", then flags: "[--force]".
std::string UsageArguments(const CLI::App& app) {
  std::string usage, flags;
  for (const CLI::Option* option : HelpOrder(app)) {
    if (option == app.get_help_ptr()) continue;
    // An expected maximum of 0 marks a flag. Flags are gathered apart so that they end the line,
    // after the positionals.
    if (!option->get_positional() && option->get_expected_max() == 0) {
      flags += " [" + OptionName(*option) + "]";
      continue;
    }
    std::string word;
    if (option->get_positional()) {
      word = OptionName(*option);
    } else {
      // The short name is preferred where there is one: "-o OUT.mid", not "--output OUT.mid".
      word = (option->get_snames().empty() ? "--" + option->get_lnames().front()
                                           : "-" + option->get_snames().front()) +
             ' ' + option->get_type_name();
    }
    // Uses the bare name of a positional, because OptionName would put the dots inside the
    // brackets: the result is "[FILE]...", not "[FILE...]".
    if (!option->get_required())
      word = '[' + (option->get_positional() ? option->get_name() : word) + ']' + (IsMany(*option) ? "..." : "");
    usage += (usage.empty() ? "" : " ") + word;
  }
  return usage + flags;
}

std::string UsageLine(const CLI::App& app) {
  return std::string("Usage: ") + kProgram + ' ' + app.get_name() + ' ' + UsageArguments(app) +
         '\n';
}

// One line (or more) per option: the name, and its description beside it or below it.
std::string OptionLines(const std::vector<const CLI::Option*>& options, bool withPositionalMark) {
  std::size_t column = 0;
  for (const CLI::Option* option : options)
    column = std::max(column, std::min(OptionName(*option).size(), kNameColumn));
  // Two spaces before the name and at least two after it. If the longest name has 24 characters,
  // descriptions start at column 28.
  column += 4;
  std::string lines;
  auto add = [&](std::string name, const std::string& description) {
    std::string line = "  " + name;
    // A name of 28 characters gives a line of 30 and, at column 32, just fits beside its
    // description. One of 29 gets a line of its own, and the description starts below it at the
    // same column.
    if (line.size() + 2 > column) {
      lines += line + '\n';
      line.clear();
    }
    line.resize(column, ' ');
    lines += Wrap(line, description, column);
  };
  for (const CLI::Option* option : options) {
    // The "--" entry is put before the first positional; clearing the flag, which is a by-value
    // parameter, keeps it from being repeated for another.
    if (option->get_positional() && withPositionalMark) {
      add("--", "what follows are score files, even names that start with -");
      withPositionalMark = false;
    }
    add(OptionName(*option), option->get_description());
  }
  return lines;
}

// A command of the line being parsed: its CLI11 subcommand and what it said about itself.
struct Entry {
  // Not owned: the command must outlive the CommandLine that lists it.
  Subcommand* command;
  CommandDescription description;
};

std::string CommandHelp(const Entry& entry) {
  const CLI::App& app = entry.description.app;
  return UsageLine(app) + '\n' + entry.command->Details() + "\nOptions:\n" +
         OptionLines(HelpOrder(app), true) + '\n' + entry.command->Closing();
}

// The message of a usage error that CLI11 found, in the words of the command line.
std::string Reason(const CLI::ParseError& error, const Entry& entry,
                   std::span<const std::string> args) {
  const CLI::App& app = entry.description.app;
  // The error does not hand over the option itself, so the first required one without a value is
  // looked up by its count.
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    for (const auto& [option, message] : entry.description.whenMissing)
      if (option->count() == 0) return message;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // "--output: 1 required FILE missing": the option as it was typed needs its value;
    // "--speed: At Most 1 required but received 2": it was given twice.
    const std::string what = error.what();
    // CLI11 starts this message with the option's name and a colon, which is how the option is
    // found again.
    for (const CLI::Option* option : app.get_options()) {
      if (what.rfind(option->get_name() + ':', 0) != 0) continue;
      // Looks from the end for the last word that names the option, without any "=value", so that
      // the message repeats the spelling used: "-o needs a value" to someone who typed -o. The
      // option's own name serves if no word matches.
      const auto typed = std::find_if(args.rbegin(), args.rend(), [&](const std::string& a) {
        return option->check_name(a.substr(0, a.find('=')));
      });
      const std::string name = typed != args.rend() ? typed->substr(0, typed->find('=')) : option->get_name();
      if (option->count() > 1) return name + " can be given only once";
      return name + " needs a value";
    }
  }
  // A lone "-" is an ordinary word, hence the test of the size. A leftover word that is no option
  // means that the command's positional was already filled.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !app.remaining().empty()) {
    const std::string extra = app.remaining().front();
    if (extra.size() > 1 && extra[0] == '-') return "unknown option " + extra.substr(0, extra.find('='));
    for (const CLI::Option* option : app.get_options())
      if (option->get_positional())
        return app.get_name() + " takes exactly one " + option->get_name();
  }
  return error.what();
}

// Prints a command's usage error, its usage line and where to read more; returns kExitUsage.
int UsageFailure(const CLI::App& app, const std::string& why, std::ostream& err) {
  err << kProgram << ' ' << app.get_name() << ": " << why << '\n'
      << UsageLine(app) << "Try '" << kProgram << " help " << app.get_name() << "' for more.\n";
  return kExitUsage;
}

int ProgramUsageFailure(const std::string& why, std::ostream& err) {
  err << kProgram << ": " << why << "\nTry '" << kProgram << " --help'.\n";
  return kExitUsage;
}

// tindral-cli's whole command line, described by its commands.
class CommandLine {
 public:
  explicit CommandLine(std::span<Subcommand* const> commands, std::string_view programHelp = {})
      : root_("", kProgram), programHelp_(programHelp) {
    root_.set_help_flag("-h,--help",
                        "show this text; tindral-cli help COMMAND (or COMMAND --help) tells more "
                        "about a command");
    // Zero is allowed so that --version, or an empty line, reaches Run and is answered there. The
    // limit of one also makes a later word an argument even if it names a command: in "help midi",
    // midi goes to help as its COMMAND.
    root_.require_subcommand(0, 1);
    root_.add_flag("--version", version_, "print the program's name and version");
    for (Subcommand* command : commands) {
      CLI::App* app = root_.add_subcommand(command->Name(), command->Summary());
      app->set_help_flag("-h,--help", "show this help");
      entries_.push_back({command, {*app, {}}});
      // Gets the description stored in the entry, not a temporary one, since Require puts into it
      // the messages that Reason reads later.
      command->Describe(entries_.back().description);
    }
    // Has no Entry, so Find and Parsed do not return it; Run asks help_->parsed() instead.
    help_ = root_.add_subcommand("help", "show this text, or what COMMAND does and its options");
    help_->add_option("COMMAND", topic_);
  }

  const Entry* Find(const std::string& name) const {
    for (const Entry& entry : entries_)
      if (entry.description.app.get_name() == name) return &entry;
    return nullptr;
  }

  int Run(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // CLI11 takes words from the back of the vector and uses it up, so it gets a reversed copy.
    // `args` stays whole for Reason, which searches it for what was typed.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    const Entry* parsed = nullptr;
    try {
      root_.parse(reversed);
    } catch (const CLI::ParseError& error) {
      // Works after a failed parse as well, because CLI11 notes a subcommand as soon as it meets
      // its name. That tells an error within a command from one on the program's own line.
      parsed = Parsed();
      // Help asked for is no failure, though CLI11 reports it by throwing: the text goes to `out`
      // with kExitOk, for the command if one was named before --help, else for the program.
      if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr) {
        out << (parsed != nullptr ? CommandHelp(*parsed) : ProgramHelp());
        return kExitOk;
      }
      if (parsed != nullptr) return UsageFailure(parsed->description.app, Reason(error, *parsed, args), err);
      if (help_->parsed()) return ProgramUsageFailure("help takes one COMMAND", err);
      // Words left over at the root were met without a known command, so the first of them is the
      // option or command that is not known.
      if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !root_.remaining().empty()) {
        const std::string extra = root_.remaining().front();
        return ProgramUsageFailure(
            (extra.size() > 1 && extra[0] == '-' ? "unknown option " : "unknown command ") +
                ("'" + extra + "'"),
            err);
      }
      return ProgramUsageFailure(error.what(), err);
    }
    // Comes before the test for a missing command, so that --version works alone.
    if (version_) {
      out << kProgram << ' ' << kVersion << '\n';
      return kExitOk;
    }
    if (help_->parsed()) {
      if (topic_.empty()) {
        out << ProgramHelp();
        return kExitOk;
      }
      const Entry* entry = Find(topic_);
      if (entry == nullptr) return ProgramUsageFailure("no command '" + topic_ + "'", err);
      out << CommandHelp(*entry);
      return kExitOk;
    }
    parsed = Parsed();
    // The same text as --help prints, but on `err` and with the usage status, since nothing was
    // asked for.
    if (parsed == nullptr) {
      err << ProgramHelp();
      return kExitUsage;
    }
    // Catches UsageError alone; any other exception of the command goes on to the caller.
    try {
      return parsed->command->Run(out, err);
    } catch (const UsageError& error) {
      return UsageFailure(parsed->description.app, error.what(), err);
    }
  }

  const std::deque<Entry>& Entries() const { return entries_; }

  // The line `tindral-cli NAME ARGS...` of each command, the shared options of the commands
  // that take rows as they describe them, and the program's own options.
  std::string ProgramHelp() const {
    if (!programHelp_.empty()) return std::string(programHelp_);
    std::string help = std::string("Usage: ") + kProgram + " COMMAND [ARGUMENTS]\n\nCommands:\n";
    std::string rowCommands;
    // The filter that accepts everything lists the declared subcommands, help among them;
    // get_subcommands without one, as in Parsed, gives those met in the parse.
    for (const CLI::App* app : root_.get_subcommands([](const CLI::App*) { return true; })) {
      help += Wrap("  " + app->get_name() + ' ' + UsageArguments(*app), "", 6) +
              Wrap("      ", app->get_description(), 6);
      // Having --instrument is what marks a command as one that takes rows.
      if (app->get_option_no_throw("--instrument") != nullptr)
        rowCommands += (rowCommands.empty() ? "" : ", ") + app->get_name();
    }
    if (!rowCommands.empty()) {
      // A throwaway app, never parsed, on which the shared options are described once so that they
      // can be listed. Its help flag is removed to leave those options alone in the list.
      CLI::App rows;
      rows.set_help_flag();
      CommandDescription description{rows, {}};
      RowArguments unused;
      DescribeRowOptions(description, unused, "FILE");
      help += "\nOptions of " + rowCommands + ":\n" + OptionLines(HelpOrder(rows), true);
    }
    std::vector<const CLI::Option*> own = root_.get_options();
    std::reverse(own.begin(), own.end());  // --version, then the help
    help += "\nOptions:\n" + OptionLines(own, false);
    help += '\n' + Wrap("", "Exit status: 0 done (check: nothing found); 1 a file could not be "
                            "used (check: also something found); 2 wrong usage.", 0);
    return help;
  }

 private:
  const Entry* Parsed() const {
    // Yields nullptr both when no command was named and when it was help, which Find does not
    // know.
    for (const CLI::App* app : root_.get_subcommands())
      if (const Entry* entry = Find(app->get_name())) return entry;
    return nullptr;
  }

  CLI::App root_;
  // A view, so the caller's text must last as long as this object.
  std::string_view programHelp_;  // given: instead of the help made from the commands
  bool version_ = false;
  CLI::App* help_ = nullptr;
  std::string topic_;
  std::deque<Entry> entries_;  // a deque keeps each entry where CLI11's callbacks point
};

}  // namespace

int RunCommandLine(std::span<Subcommand* const> commands, std::span<const std::string> args,
                   std::ostream& out, std::ostream& err, std::string_view programHelp) {
  // A new CommandLine for each call, so that no parse state is carried from one line to the next.
  // What a command stored in itself is not reset here.
  return CommandLine(commands, programHelp).Run(args, out, err);
}

int RunSubcommand(Subcommand& command, std::span<const std::string> args, std::ostream& out,
                  std::ostream& err) {
  // The command's name goes in front, because the parser expects a whole line: {"-o", "a.mid"} for
  // midi becomes {"midi", "-o", "a.mid"}.
  std::vector<std::string> line{command.Name()};
  line.insert(line.end(), args.begin(), args.end());
  Subcommand* const commands[] = {&command};
  return RunCommandLine(commands, line, out, err);
}

std::string SubcommandHelp(Subcommand& command) {
  Subcommand* const commands[] = {&command};
  // Nothing is parsed or run: the constructor has the command describe itself, and its one entry
  // holds all that the help needs.
  const CommandLine line(commands);
  return CommandHelp(line.Entries().front());
}

}  // namespace tindral
