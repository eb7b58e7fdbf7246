/*
 * Picks, once for each sampler setting, the coordinate translation and the read entry that
 * sample() later calls through stored pointers. A constant table gives each addressing mode its
 * name and its translations; naming, parsing and the SamplePath constructor all look modes up
 * there. The constructor sets either the linear pair of pointers or the nearest pair, and
 * translate() and sample() take the nearest path when the linear translation is null.
 */
#include "imaging/sampler.h"

#include "imaging/failure.h"

namespace tkimg {
namespace {

struct AddressRow {
  Address address;
  const char* name;
  // Translation entries for unnormalized (FALSE) and normalized (TRUE)
  // coordinates; REPEAT and MIRRORED_REPEAT have no FALSE entries.
  tk_int4 (*nearest[2])(tk_float4, const ImageDescriptor*);
  tk_float4 (*linear[2])(tk_float4, const ImageDescriptor*, tk_int4*, tk_int4*);
};

const AddressRow kAddressRows[] = {
    {Address::None, "NONE",
     {trans_coord_float_NONE_FALSE_NEAREST, trans_coord_float_NONE_TRUE_NEAREST},
     {trans_coord_float_float_NONE_FALSE_LINEAR, trans_coord_float_float_NONE_TRUE_LINEAR}},
    {Address::ClampToEdge, "CLAMP_TO_EDGE",
     {trans_coord_float_CLAMP_TO_EDGE_FALSE_NEAREST, trans_coord_float_CLAMP_TO_EDGE_TRUE_NEAREST},
     {trans_coord_float_float_CLAMP_TO_EDGE_FALSE_LINEAR, trans_coord_float_float_CLAMP_TO_EDGE_TRUE_LINEAR}},
    {Address::Repeat, "REPEAT",
     {nullptr, trans_coord_float_REPEAT_TRUE_NEAREST},
     {nullptr, trans_coord_float_float_REPEAT_TRUE_LINEAR}},
    {Address::MirroredRepeat, "MIRRORED_REPEAT",
     {nullptr, trans_coord_float_MIRRORED_REPEAT_TRUE_NEAREST},
     {nullptr, trans_coord_float_float_MIRRORED_REPEAT_TRUE_LINEAR}},
};

// The enum value is the index, so kAddressRows must keep its rows in the order of Address:
// Address::Repeat is 2 and finds the third row.
const AddressRow& row_of(Address address) { return kAddressRows[int(address)]; }

}  // namespace

const char* address_name(Address address) { return row_of(address).name; }

Address parse_address(const std::string& name) {
  for (const AddressRow& row : kAddressRows)
    if (name == row.name) return row.address;
  throw usage_error("unknown addressing mode '" + name + "' (NONE, CLAMP_TO_EDGE, REPEAT or MIRRORED_REPEAT)");
}

SamplePath::SamplePath(const SamplerSettings& settings, const Format& format) {
  const AddressRow& row = row_of(settings.address);
  // The bool is the index: false takes slot 0, which is null for REPEAT and MIRRORED_REPEAT.
  // Testing nearest covers linear too, as both arrays are null in the same slots.
  if (!row.nearest[settings.normalized])
    throw usage_error(std::string(row.name) + " addressing needs normalized coordinates");
  // NONE and CLAMP_TO_EDGE reads test the coordinate, so that a translation
  // that leaves the image reads the border colour; REPEAT and
  // MIRRORED_REPEAT always land inside.
  bool clamp = settings.address == Address::None || settings.address == Address::ClampToEdge;
  if (settings.linear) {
    linear_translate_ = row.linear[settings.normalized];
    linear_read_ = clamp ? format.linear2d_clamp : format.linear2d_no_clamp;
  } else {
    nearest_translate_ = row.nearest[settings.normalized];
    nearest_read_ = clamp ? format.nearest_clamp : format.nearest_no_clamp;
  }
}

}  // namespace tkimg
