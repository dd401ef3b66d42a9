// The shared states of a lazy DFA; see dfa_store.h.
#include "regex/dfa_store.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace tolmark::regex {
namespace {

constexpr std::size_t kMinStates = 8;            // kept whatever the byte bound
constexpr std::size_t kIndexEntryOverhead = 64;  // rough cost of one hash-map node
// What a state's row of entries does not count: its instructions, its flags, its record. The
// figure is the one the per-thread caches used, so that a store is cleared where one of them
// was; the record's own allocations take about as much again.
constexpr std::size_t kStateBytes = 32;
// Row offsets are 32-bit: a store never grows past 1 GiB, whatever bound it is given.
constexpr std::size_t kMaxStoreBytes = std::size_t{1} << 30;
// A new table's rows; each larger copy doubles them, up to what the byte bound allows.
constexpr std::size_t kFirstTableRows = 32;

}  // namespace

DfaStore::DfaStore(const SetProgram& program, std::uint64_t set_id, std::size_t max_bytes,
                   DfaMode mode)
    : program_(program),
      set_id_(set_id),
      max_bytes_(std::min(max_bytes, kMaxStoreBytes)),
      stride_(program.class_count + 1),
      mode_(mode) {
  std::lock_guard lock(mutex_);
  clear();
}

namespace {

std::shared_ptr<DfaTable> make_table(std::shared_ptr<DfaStates> states, std::size_t rows,
                                     std::size_t stride) {
  auto table = std::make_shared<DfaTable>();
  table->states = std::move(states);
  table->capacity_rows = rows;
  // Not initialised here: each row is filled when its state is added, before any entry names it.
  table->entries.reset(new std::int32_t[rows * stride]);
  table->states_by_row.reset(new const DfaState*[rows]);
  table->ends.reset(new std::int8_t[rows]);
  table->matched_at_end.reset(new std::uint64_t[rows]);
  return table;
}

}  // namespace

void DfaStore::clear() {
  current_ = make_table(std::make_shared<DfaStates>(), kFirstTableRows, stride_);
  if (mode_ == DfaMode::kLines) {
    // The start states are the first two rows, so that the walk tells a return to one of them
    // by one comparison (lazy_dfa.cc).
    for (const bool prev_word : {false, true}) {
      DfaStateKey key{std::string(1, prev_word ? '\1' : '\0')};
      key.hash = std::hash<std::string>()(key.bytes);
      current_->set_start_row(prev_word, add_row(key, {}, prev_word, 0));
    }
  }
}

void DfaStore::grow() {
  const DfaTable& old = *current_;
  const std::size_t rows = old.states->states.size();
  const std::size_t row_limit =
      std::max(kMinStates + 1, max_bytes_ / (stride_ * sizeof(std::int32_t)) + 1);
  auto table = make_table(old.states, std::min(2 * old.capacity_rows, row_limit), stride_);
  // Every write to a table happens under the mutex, which we hold: plain copies see them all.
  std::memcpy(table->entries.get(), old.entries.get(), rows * stride_ * sizeof(std::int32_t));
  std::memcpy(table->ends.get(), old.ends.get(), rows);
  std::memcpy(table->states_by_row.get(), old.states_by_row.get(), rows * sizeof(DfaState*));
  std::memcpy(table->matched_at_end.get(), old.matched_at_end.get(), rows * sizeof(std::uint64_t));
  table->start_rows[0] = old.start_rows[0];
  table->start_rows[1] = old.start_rows[1];
  current_ = std::move(table);
}

std::int32_t DfaStore::intern(const DfaStateKey& key, const std::vector<std::uint32_t>& pcs,
                              bool prev_word, std::uint64_t matched, bool* cleared) {
  DfaStates& states = *current_->states;
  if (auto it = states.index.find(key); it != states.index.end()) return it->second;
  const std::size_t count = states.states.size();
  const std::size_t bytes = count * (stride_ * sizeof(std::int32_t) + kStateBytes) + states.bytes;
  if (count >= kMinStates && bytes + stride_ * sizeof(std::int32_t) > max_bytes_) {
    clear();
    resets_.fetch_add(1, std::memory_order_relaxed);
    *cleared = true;
    DfaStates& fresh = *current_->states;
    if (auto it = fresh.index.find(key); it != fresh.index.end()) return it->second;  // a start
  } else if (count >= current_->capacity_rows) {
    grow();
  }
  return add_row(key, pcs, prev_word, matched);
}

std::int32_t DfaStore::add_row(const DfaStateKey& key, const std::vector<std::uint32_t>& pcs,
                               bool prev_word, std::uint64_t matched) {
  DfaTable& table = *current_;
  DfaStates& states = *table.states;
  const std::size_t state_index = states.states.size();
  const auto row = static_cast<std::int32_t>(state_index * stride_);
  auto state = std::make_unique<DfaState>();
  state->pcs = pcs;
  state->prev_word = prev_word;
  state->matched = matched;
  table.states_by_row[state_index] = state.get();
  states.states.push_back(std::move(state));
  // No other thread reads the new row before an entry naming it is published (released), so
  // relaxed stores fill it.
  for (std::size_t i = 0; i < stride_; ++i) {
    std::atomic_ref<std::int32_t>(table.entries[static_cast<std::size_t>(row) + i])
        .store(kDfaUnknown, std::memory_order_relaxed);
  }
  std::atomic_ref<std::int8_t>(table.ends[state_index]).store(-1, std::memory_order_relaxed);
  states.bytes += pcs.size() * sizeof(std::uint32_t) + key.bytes.size() + kIndexEntryOverhead;
  states.index.emplace(key, row);
  return row;
}

std::shared_ptr<DfaStore> DfaStoreShelf::get(const SetProgram& program, DfaMode mode,
                                             std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  for (const Entry& entry : entries_) {
    if (entry.set_id == program.id && entry.mode == mode && entry.max_bytes == max_bytes) {
      return entry.store;
    }
  }
  auto store = std::make_shared<DfaStore>(program, program.id, max_bytes, mode);
  entries_.push_back(Entry{program.id, mode, max_bytes, store});
  return store;
}

}  // namespace tolmark::regex
