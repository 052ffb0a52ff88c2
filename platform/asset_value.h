#pragma once
// One value of an asset file as the field readers see it: what kind of value it is, and its contents. The
// file's JSON stays inside the loader; this is a view into it, valid while the file is being read.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fh {

class AssetValue {
 public:
  bool is_null() const;
  bool is_bool() const;
  /// A number written without a fraction or exponent.
  bool is_whole() const;
  /// A whole number from zero up (which as_uint gives whole, even beyond the signed range).
  bool is_unsigned() const;
  bool is_number() const;
  bool is_string() const;
  bool is_array() const;
  bool is_object() const;

  /// The value as that kind; only for a value of the kind (checked above).
  bool as_bool() const;
  std::int64_t as_int() const;
  std::uint64_t as_uint() const;
  double as_number() const;
  std::string as_string() const;

  /// An array's length, and one of its elements (0 <= index < size()).
  std::size_t size() const;
  AssetValue operator[](std::size_t index) const;

 private:
  friend struct AssetValueAccess;
  explicit AssetValue(const void* node) : node_(node) {}
  // The loader's own JSON node.
  const void* node_;
};

}  // namespace fh
