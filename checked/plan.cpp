// The checked library's one check routine: an entry's plan, made from its
// precondition words, run over its arguments.
#include <cstdint>

#include "checked/checks.h"
#include "checked/report.h"

namespace tk::checked {

namespace {

// The first argument of this role, or null.
const Arg* argument(const Plan& plan, const Arg* args, Role role) {
  for (int i = 0; i < plan.count; ++i)
    if (plan.param[i].role == role) return &args[i];
  return nullptr;
}

int4 coordinate(const Arg& a) { return int4{a.lanes[0], a.lanes[1], a.lanes[2], a.lanes[3]}; }

// The channels of a group are 4*N bytes each; the stores of one would
// overwrite lanes of another.
void disjoint_channels(const char* entry, const Plan& plan, const Arg* args) {
  const uintptr_t bytes = uintptr_t(4 * plan.group);
  for (int k = 0; k < plan.count; ++k) {
    if (plan.param[k].role != Role::channel) continue;
    for (int j = 0; j < k; ++j) {
      if (plan.param[j].role != Role::channel) continue;
      uintptr_t a = uintptr_t(args[j].pointer), b = uintptr_t(args[k].pointer);
      if (a < b + bytes && b < a + bytes)
        fail(entry, "%s %p overlaps %s %p (%u bytes each)", plan.param[k].name, args[k].pointer,
             plan.param[j].name, args[j].pointer, unsigned(bytes));
    }
  }
}

}  // namespace

void check(const char* entry, const Plan& plan, const Arg* args) {
  const Arg* image_arg = argument(plan, args, Role::image);
  const ImageDescriptor* image = image_arg ? static_cast<const ImageDescriptor*>(image_arg->pointer) : nullptr;
  if (plan.reads >= 0) descriptor(entry, image, unsigned(plan.reads));
  // What the entry stores through.
  for (int i = 0; i < plan.count; ++i) {
    const ParamCheck& p = plan.param[i];
    if (p.role == Role::pointee || p.role == Role::channel) aligned(entry, p.name, args[i].pointer, p.align);
  }
  if (plan.group) disjoint_channels(entry, plan, args);
  // The texel pointers, read or written whole.
  const Arg* mask = argument(plan, args, Role::mask);
  int item = 0;
  for (int i = 0; i < plan.count; ++i)
    if (plan.param[i].role == Role::texel)
      texel(entry, plan.param[i].name, args[i].pointer, plan.texel16, mask ? mask->lanes : nullptr,
            plan.group ? item++ : -1);
  // The texels read through coordinates.
  const Arg* base = argument(plan, args, Role::base);
  const void* origin = base ? base->pointer : nullptr;
  switch (plan.texels) {
    case Texels::none: break;
    case Texels::nearest:
      texel_read(entry, "coord", coordinate(*argument(plan, args, Role::coord)), image, Source{origin, "base"},
                 plan.tested, plan.texel16);
      break;
    case Texels::corners: {
      int c0 = -1, c1 = -1;
      for (int i = 0; i < plan.count; ++i)
        if (plan.param[i].role == Role::coord) (c0 < 0 ? c0 : c1) = i;
      linear_corners(entry, plan.dim, plan.tested, plan.texel16, coordinate(args[c0]), coordinate(args[c1]), image,
                     origin);
      break;
    }
    case Texels::items:
    case Texels::vector:
      group_texels(entry, plan, plan.group, argument(plan, args, Role::x)->lanes,
                   argument(plan, args, Role::y)->lanes, image, origin);
      break;
  }
}

}  // namespace tk::checked
