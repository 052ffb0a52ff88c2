// How asset files name the toast and its fields.

#include "platform/registry.h"
#include "platform/toast.h"

namespace fh {
namespace {

const Register<Toast> toast_type("Toast", [](auto& f) {
  f.field("content", &Toast::content);
  f.field("label", &Toast::label);
});

}  // namespace

void link_toast_types() {}

}  // namespace fh
