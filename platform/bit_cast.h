#pragma once
// The bits of one value as another type of the same size (a float's word for a hash). Not every
// standard library has std::bit_cast yet (the browser's lacks it); the compilers all have the builtin.

#include <type_traits>

namespace fh {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

}  // namespace fh
