/*
 * Answers questions about an AssetValue from the JSON node it points to. The view owns nothing, so
 * the parsed tree must outlive it.
 */
#include "platform/asset_value.h"

#include "asset_json.h"

namespace fh {

namespace {

const Json& json(const AssetValue& value) { return AssetValueAccess::json(value); }

}  // namespace

bool AssetValue::is_null() const { return json(*this).is_null(); }
bool AssetValue::is_bool() const { return json(*this).is_boolean(); }
// True for unsigned nodes too; 3.0 is held as a float, so it does not count.
bool AssetValue::is_whole() const { return json(*this).is_number_integer(); }
bool AssetValue::is_unsigned() const { return json(*this).is_number_unsigned(); }
bool AssetValue::is_number() const { return json(*this).is_number(); }
bool AssetValue::is_string() const { return json(*this).is_string(); }
bool AssetValue::is_array() const { return json(*this).is_array(); }
bool AssetValue::is_object() const { return json(*this).is_object(); }

bool AssetValue::as_bool() const { return json(*this).get<bool>(); }
// A string here throws the library's type_error; a fraction is cut, 2.7 to 2.
std::int64_t AssetValue::as_int() const { return json(*this).get<std::int64_t>(); }
std::uint64_t AssetValue::as_uint() const { return json(*this).get<std::uint64_t>(); }
double AssetValue::as_number() const { return json(*this).get<double>(); }
std::string AssetValue::as_string() const { return json(*this).get<std::string>(); }

std::size_t AssetValue::size() const { return json(*this).size(); }
// The index must be below size(): the library does not check it on a const array.
AssetValue AssetValue::operator[](std::size_t index) const { return view(json(*this)[index]); }

}  // namespace fh
