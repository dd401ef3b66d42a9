/*
 * Renders help screens from the grammar table into a StyledText: render_help writes each level's
 * description, its usage line from append_usage_line, then its sections through append_section.
 * Entries are collected as Entry values whose width counts only their text, so columns line up
 * whatever styling the pieces get.
 */
#include "app/help_text.h"

#include <algorithm>
#include <vector>

namespace tolmark::app {

using console::Style;
using console::StyledText;

namespace {

// One line of a help section: the entry as typed pieces, its plain width and description.
struct Entry {
  std::vector<std::pair<Style, std::string>> pieces;  // the entry, e.g. "-h", ", ", "--help"
  std::size_t width = 0;                              // columns the entry takes, unstyled
  std::string_view about;                             // empty when there is none

  // Adds the text's byte count to width and keeps the piece, returning the entry so calls chain.
  Entry& add(Style style, std::string text) {
    width += text.size();  // every entry is ASCII, so bytes are columns
    pieces.emplace_back(style, std::move(text));
    return *this;
  }
};

// Pads each described entry to the section's widest entry plus two blanks: with widths 10 and 4,
// the first gets 2 blanks and the second 8, so both descriptions start in the same column.
void append_section(StyledText& out, std::string_view heading, const std::vector<Entry>& entries) {
  std::size_t widest = 0;
  for (const Entry& entry : entries) widest = std::max(widest, entry.width);
  out.add(Style::kHeader, heading).plain("\n");
  for (const Entry& entry : entries) {
    out.plain("  ");
    for (const auto& [style, text] : entry.pieces) out.add(style, text);
    // An entry without a description gets no padding, so its line has no trailing blanks.
    if (!entry.about.empty()) {
      out.plain(std::string(widest - entry.width + 2, ' ')).plain(entry.about);
    }
    out.plain("\n");
  }
}

// The help flag's entry, the last one in every Options section.
Entry help_flag_entry() {
  Entry entry;
  entry.add(Style::kLiteral, "-" + std::string(kHelpFlagShort))
      .add(Style::kPlain, ", ")
      .add(Style::kLiteral, "--" + std::string(kHelpFlagLong));
  entry.about = kHelpFlagAbout;
  return entry;
}

// A subcommand option's entry; it has no description, so append_section writes nothing after it.
Entry option_entry(const OptionSpec& option) {
  Entry entry;
  entry.add(Style::kLiteral, std::string("-") + option.short_flag)
      .add(Style::kPlain, ", ")
      .add(Style::kLiteral, "--" + std::string(option.long_flag))
      .add(Style::kPlain, " ")
      .add(Style::kPlaceholder, "<" + std::string(option.value_name) + ">");
  return entry;
}

}  // namespace

void append_usage_line(StyledText& out, const Level& level, std::string_view program) {
  out.add(Style::kHeader, "Usage:").plain(" ");
  // The program and, below the top level, the subcommand's name form one literal piece.
  std::string literal(program);
  switch (level.kind) {
    case Level::Kind::kTop:
      out.add(Style::kLiteral, literal).plain(" ").add(Style::kPlaceholder, "[COMMAND]");
      break;
    case Level::Kind::kSubcommand: {
      // A kSubcommand level must carry a non-null subcommand.
      const Command& subcommand_entry = *level.subcommand;
      literal.append(" ").append(subcommand_entry.name);
      out.add(Style::kLiteral, literal);
      if (subcommand_entry.option) {
        out.plain(" ")
            .add(Style::kLiteral, "--" + std::string(subcommand_entry.option->long_flag))
            .plain(" ")
            .add(Style::kPlaceholder, "<" + std::string(subcommand_entry.option->value_name) + ">");
      }
      break;
    }
    case Level::Kind::kHelpSubcommand:
      literal.append(" ").append(kHelpSubcommandName);
      out.add(Style::kLiteral, literal)
          .plain(" ")
          .add(Style::kPlaceholder, kHelpSubcommandArgument);
      break;
  }
}

// Each level writes its description, a blank line, the usage line, a blank line and its sections;
// take() hands back everything appended.
std::string render_help(const Level& level, std::string_view program, bool styled) {
  StyledText out(styled);
  switch (level.kind) {
    case Level::Kind::kTop: {
      out.plain(kProgramAbout).plain("\n\n");
      append_usage_line(out, level, program);
      out.plain("\n\n");
      std::vector<Entry> commands;
      // Commands appear in table order, and the help subcommand is appended after them, so it
      // always ends the list.
      for (const Command& subcommand_entry : subcommand_table()) {
        Entry entry;
        entry.add(Style::kLiteral, std::string(subcommand_entry.name));
        entry.about = subcommand_entry.about;
        commands.push_back(std::move(entry));
      }
      Entry help_entry;
      help_entry.add(Style::kLiteral, std::string(kHelpSubcommandName));
      help_entry.about = kHelpSubcommandAbout;
      commands.push_back(std::move(help_entry));
      append_section(out, "Commands:", commands);
      // The extra line feed leaves a blank line between the Commands and Options sections.
      out.plain("\n");
      append_section(out, "Options:", {help_flag_entry()});
      break;
    }
    case Level::Kind::kSubcommand: {
      const Command& subcommand_entry = *level.subcommand;
      out.plain(subcommand_entry.about).plain("\n\n");
      append_usage_line(out, level, program);
      out.plain("\n\n");
      std::vector<Entry> options;
      // A subcommand's own option, when it has one, comes before the help flag.
      if (subcommand_entry.option) options.push_back(option_entry(*subcommand_entry.option));
      options.push_back(help_flag_entry());
      append_section(out, "Options:", options);
      break;
    }
    case Level::Kind::kHelpSubcommand: {
      out.plain(kHelpSubcommandAbout).plain("\n\n");
      append_usage_line(out, level, program);
      out.plain("\n\n");
      Entry argument;
      argument.add(Style::kPlaceholder, std::string(kHelpSubcommandArgument));
      argument.about = kHelpSubcommandArgumentAbout;
      append_section(out, "Arguments:", {argument});
      break;
    }
  }
  return out.take();
}

}  // namespace tolmark::app
