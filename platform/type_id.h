#pragma once
// Which class a component is, for Object::get<T> and its kin, without asking RTTI each time: lookups
// walk past nearly every component of the objects they search, and a dynamic_cast there (a walk of the
// class tree that compares type names with strcmp) took a sixth of a headless frame.
//
// Every class a lookup asks for takes a small number, its type id, the first time it is asked for. Every
// component carries the record of its own class, which keeps two bits per type id: not known yet, no,
// yes. The first component of a class to meet a type id answers it once with dynamic_cast, so a derived
// class, or one with several bases, counts exactly as the language says; from then on the answer is those
// two bits. Nothing needs declaring: a component made through Object::add or the asset loader knows its
// record from the start, and any other one finds it by its typeid when it is attached.
//
// Threads: worlds may run on several threads at once. The records are shared; their bits are set
// atomically, and every thread that learns an answer learns the same one.

#include <array>
#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace fh {

/// The next unused type id; ids run from 0 and are never given back.
std::uint32_t next_type_id();

/// T's type id, the same for the whole run.
template <class T>
std::uint32_t type_id() {
  static const std::uint32_t id = next_type_id();
  return id;
}

/// What the lookups know of one component class (the class a component was made as).
class ComponentType {
 public:
  /// Classes a run can look up, at most; one more is refused with an error.
  static constexpr std::uint32_t kMostTypeIds = 1024;

  /// The record of the class `type` names, made the first time it is asked for.
  static const ComponentType& of(const std::type_info& type);
  template <class T>
  static const ComponentType& of() {
    static const ComponentType& record = of(typeid(T));
    return record;
  }

  enum class Answer : std::uint8_t { Unknown = 0, No = 1, Yes = 3 };
  /// Whether this class is the class of type id `id` or derives from it, as far as it has been learnt.
  Answer answer(std::uint32_t id) const {
    const std::uint64_t word = answers_[id / kPerWord].load(std::memory_order_relaxed);
    return static_cast<Answer>((word >> shift(id)) & 3u);
  }
  /// Keeps the answer for `id`; both bits go in at once, so no thread reads half of it.
  bool learn(std::uint32_t id, bool yes) const {
    const std::uint64_t bits = yes ? 3u : 1u;
    answers_[id / kPerWord].fetch_or(bits << shift(id), std::memory_order_relaxed);
    return yes;
  }

  ComponentType() = default;
  ComponentType(const ComponentType&) = delete;
  ComponentType& operator=(const ComponentType&) = delete;

 private:
  static constexpr std::uint32_t kPerWord = 32;  // two bits each
  static constexpr std::uint32_t shift(std::uint32_t id) { return id % kPerWord * 2; }

  mutable std::array<std::atomic<std::uint64_t>, kMostTypeIds / kPerWord> answers_{};
};

}  // namespace fh
