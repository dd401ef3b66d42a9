// A set of patterns searched together: which lines of a text hold a match of any of them, in
// one pass over the text, and then every match of each pattern in such a line.
//
// Lines are cut exactly as the line-oriented engines cut them: a line feed ends the line
// before it and is not part of it, a carriage return directly before that line feed is dropped
// too, a carriage return anywhere else stays in its line; text ending in a line feed has no
// empty line after it and empty text has no lines. Each line is searched on its own: its ends
// are the ends of the text for \b.
//
// What is reported is exactly what each pattern's own Regex reports on that line: a line is a
// matching line if and only if Regex::find of some pattern finds a match in it, and
// for_each_match visits Regex::find_all's matches. The set only makes finding those lines
// cheap: a lazily built DFA over the union of the patterns decides each line
// in one pass, and the per-pattern Pike VMs run only on the (rare) lines that match.
//
// A RegexSet is immutable after compile() and may be shared by any number of threads. The DFA
// states a search builds are shared by every thread that searches the set (and by its
// copies), so each is built once; a Scratch holds what a search keeps for itself (where its
// walk is): pass your own (one per thread), or let the calls without one use a scratch that
// belongs to the calling thread.
#ifndef TOLMARK_REGEX_REGEX_SET_H_
#define TOLMARK_REGEX_REGEX_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "regex/regex.h"

namespace tolmark::regex {

struct SetProgram;    // the union of the patterns; private to this component
class DfaCache;       // a thread's searcher over states built on demand; private to this component
class DfaStoreShelf;  // the states, shared by every searcher; private to this component

class RegexSet {
 public:
  // Per-thread search memory: where the search is, and its way into the DFA states built so
  // far. The states are bounded in size (cleared and rebuilt when full) and shared with every
  // scratch of the same bound that searches the same set. A Scratch may serve any RegexSet; it
  // is rebuilt when it meets a set other than the one it last served. Not thread-safe: one per
  // thread.
  class Scratch {
   public:
    // Default bound on the DFA states kept: a few MiB.
    static constexpr std::size_t kDefaultCacheBytes = std::size_t{4} << 20;
    Scratch();
    // A scratch whose states take at most about `max_cache_bytes` (but always room for a
    // handful, however small the bound), shared with the other scratches of that bound.
    explicit Scratch(std::size_t max_cache_bytes);
    ~Scratch();
    Scratch(Scratch&&) noexcept;
    Scratch& operator=(Scratch&&) noexcept;

   private:
    friend class RegexSet;
    std::size_t max_cache_bytes_ = kDefaultCacheBytes;
    std::unique_ptr<DfaCache> cache_;          // finds matching lines
    std::unique_ptr<DfaCache> pattern_cache_;  // tells which patterns match
    // Sets of more than kMaxMaskPatterns: which patterns of each 64 match.
    std::vector<std::unique_ptr<DfaCache>> part_caches_;
  };

  // Compiles every pattern. On failure returns nullopt and, when given, fills `error` with the
  // first failing pattern's error and `failed_index` with its index.
  static std::optional<RegexSet> compile(std::span<const std::string_view> patterns,
                                         CompileError* error = nullptr,
                                         std::size_t* failed_index = nullptr);
  // The set of patterns compiled already (their compiled forms are shared, not compiled again).
  static RegexSet of(std::vector<Regex> regexes);

  std::size_t size() const { return regexes_.size(); }
  // The per-pattern engine of pattern `i`.
  const Regex& regex(std::size_t i) const { return regexes_[i]; }

  // Calls on_line(line_begin_offset, line) for every line of `text` in which at least one
  // pattern matches, in text order; other lines cost one pass of the DFA. If on_line returns
  // bool, returning false stops the walk.
  template <class F>
  void for_each_matching_line(std::string_view text, F&& on_line) const {
    for_each_matching_line(text, thread_scratch(), std::forward<F>(on_line));
  }
  template <class F>
  void for_each_matching_line(std::string_view text, Scratch& scratch, F&& on_line) const {
    std::size_t from = 0;
    Line line;
    bool resume = false;
    while (next_matching_line(text, from, scratch, &line, resume)) {
      resume = true;
      if constexpr (std::is_same_v<std::invoke_result_t<F&, std::size_t, std::string_view>, bool>) {
        if (!on_line(line.begin, line.text)) return;
      } else {
        on_line(line.begin, line.text);
      }
      from = line.next;
    }
  }

  // Which patterns have a match in `line`: bit i is set when Regex::find of pattern i finds
  // one. Decided in one pass of a DFA over the line, so that a caller runs the per-pattern
  // engines only where they find something. A line feed in `line` is a character like any
  // other. Sets of more than kMaxMaskPatterns patterns get every bit set (the caller then asks
  // each pattern).
  static constexpr std::size_t kMaxMaskPatterns = 64;
  std::uint64_t matching_patterns(std::string_view line) const {
    return matching_patterns(line, thread_scratch());
  }
  std::uint64_t matching_patterns(std::string_view line, Scratch& scratch) const;
  // The same for a set of any size: bit i % 64 of (*words)[i / 64] is set when pattern i has a
  // match in `line`; `*words` is resized to hold every pattern. A set of more than
  // kMaxMaskPatterns patterns decides it in one pass per 64 patterns.
  void matching_patterns(std::string_view line, std::vector<std::uint64_t>* words) const {
    matching_patterns(line, thread_scratch(), words);
  }
  void matching_patterns(std::string_view line, Scratch& scratch,
                         std::vector<std::uint64_t>* words) const;

  // Every match that Regex::find_all of pattern i reports in `line`, for each i in index
  // order: visit(i, match). Offsets are relative to `line`.
  template <class F>
  void for_each_match(std::string_view line, F&& visit) const {
    for (std::size_t i = 0; i < regexes_.size(); ++i) {
      for (const Match& m : regexes_[i].find_all(line)) visit(i, m);
    }
  }

  // Only the leftmost match of each pattern (Regex::find from 0), for each i in index order:
  // visit(i, match). This is what the secret scanner reports per line.
  template <class F>
  void for_each_leftmost_match(std::string_view line, F&& visit) const {
    for (std::size_t i = 0; i < regexes_.size(); ++i) {
      if (const std::optional<Match> m = regexes_[i].find(line)) visit(i, *m);
    }
  }

 private:
  struct Line {
    std::size_t begin = 0;  // offset of the line in the text
    std::string_view text;  // the line, without its line feed (and carriage return)
    std::size_t next = 0;   // where the line after it begins
  };

  struct Parts;  // regex_set.cc

  RegexSet(std::vector<Regex> regexes, std::shared_ptr<const SetProgram> program);
  // The unions of each kMaxMaskPatterns patterns, built by the first call that needs them.
  const std::vector<std::shared_ptr<const SetProgram>>& parts() const;
  // Which of the patterns [first, first + 64) match in `line` (bit i - first for pattern i),
  // by the DFA of `program` (of those patterns alone) in `*cache`.
  std::uint64_t matching_in(std::string_view line, const SetProgram& program, std::size_t first,
                            Scratch& scratch, std::unique_ptr<DfaCache>* cache) const;

  // Finds the first matching line that begins at or after `from` (a line start). `resume`:
  // the call goes on from the line the previous call found in the same text, with the same
  // scratch, so what that walk learnt about the text is kept.
  bool next_matching_line(std::string_view text, std::size_t from, Scratch& scratch, Line* line,
                          bool resume) const;
  // The calling thread's scratch.
  Scratch& thread_scratch() const;

  std::vector<Regex> regexes_;
  std::shared_ptr<const SetProgram> program_;  // immutable, shared by copies
  // More than kMaxMaskPatterns patterns: the union of each 64 (the last may hold fewer), made
  // when a line first asks which patterns match it, since a run that finds nothing never does
  // (a catalogue of hundreds of patterns spends a fifth of its set-up on them). Shared by copies.
  std::shared_ptr<Parts> parts_;
  // The DFA states of program_ and of the parts, shared by every thread and every copy.
  std::shared_ptr<DfaStoreShelf> stores_;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_REGEX_SET_H_
