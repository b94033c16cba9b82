/*
 * Builds the JSON catalogue of an add-on's exports from their descriptions. describe_exports
 * writes each export either as a sphere, with its identity keys, failure keys, sphere-wide
 * failures and operations, or as a plain function with its request keys. write_field and
 * write_fields call each other so that an object's keys nest. failures_of gathers an operation's
 * failures in a fixed order, and write_failures reduces them to what an answer can show. All text
 * goes into one JsonText, whose final text is returned.
 */
#include "describe.h"

#include <cstring>
#include <vector>

#include "catalogue.h"
#include "json_text.h"
#include "keys.h"
#include "module.h"
#include "reader.h"
#include "sphere.h"

namespace {

// Each type bit has a name, listed in this order; write_types writes one name per set bit, so
// number | bigint gives ["number","bigint"].
constexpr struct {
  uint8_t bit;
  const char* name;
} kTypeNames[] = {{type::string, "string"}, {type::boolean, "boolean"}, {type::number, "number"},
                  {type::bigint, "bigint"}, {type::object, "object"},   {type::array, "array"},
                  {type::null, "null"}};

void write_text(JsonText& out, const char* key, const char* text) { out.string(key, text, strlen(text)); }

void write_types(JsonText& out, const char* key, uint8_t bits) {
  out.begin_array(key);
  for (const auto& t : kTypeNames)
    if (bits & t.bit) write_text(out, nullptr, t.name);
  out.end_array();
}

void write_fields(JsonText& out, const char* key, std::span<const Field> fields);

void write_field(JsonText& out, const Field& f) {
  out.begin_object();
  write_text(out, "key", f.key);
  write_types(out, "type", f.type);
  out.boolean("required", f.need == Need::required);
  // Zero means that no bound is stated, so the key is left out; the range is written when either
  // end is non-zero.
  if (f.max_bytes != 0) out.unsigned_number("maxBytes", f.max_bytes);
  if (f.min != 0 || f.max != 0) {
    out.signed_number("min", f.min);
    out.signed_number("max", f.max);
  }
  if (!f.words.empty()) {
    out.begin_array("words");
    for (const NamedValue& w : f.words) write_text(out, nullptr, w.name);
    out.end_array();
  }
  // element is written only for arrays, because Field defaults it to string for every field.
  if (f.type & type::array) write_types(out, "element", f.element);
  if (!f.fields.empty()) write_fields(out, "fields", f.fields);
  out.end_object();
}

void write_fields(JsonText& out, const char* key, std::span<const Field> fields) {
  out.begin_array(key);
  for (const Field& f : fields) write_field(out, f);
  out.end_array();
}

bool any_required(std::span<const Field> fields) {
  for (const Field& f : fields)
    if (f.need == Need::required) return true;
  return false;
}

// The failures a row can answer: the operation code unreadable, the
// sphere's own, the reader convention's, then the row's; each once.
// Without a row: the failures of a request refused before one is chosen.
std::vector<Failure> failures_of(const Sphere& sphere, const Operation* row) {
  static constexpr Description kNone = {};
  const Description& d = row != nullptr ? row->description : kNone;
  std::vector<Failure> all;
  auto add = [&](Failure f) {
    for (const Failure& have : all)
      if (have.code == f.code && have.index == f.index) return;
    all.push_back(f);
  };
  // This entry always comes first: code 0 with the extract/convert row when the sphere tags an
  // unreadable operation code, and with cat::none otherwise.
  add({0, sphere.tag_operation_failure ? cat::failed_to_extract_convert : cat::none});
  for (const Failure& f : sphere.failures) add(f);
  // Any identity or request key means that a reader runs and may fail to convert a value; a
  // required key also adds the missing-key failure.
  const bool reads = !sphere.identity.empty() || !d.request.empty();
  if (any_required(sphere.identity) || any_required(d.request)) add({VRA_ERR_MISSING, cat::data_received_does_not_contain});
  if (reads) add({0, cat::failed_to_extract_convert});
  for (const Failure& f : d.failures) add(f);
  return all;
}

// Each failure once, as its answer shows it: its code (none when it
// varies) and its tag (none when the sphere answers without tags).
void write_failures(JsonText& out, const Sphere& sphere, const std::vector<Failure>& failures) {
  out.begin_array("failures");
  std::vector<Failure> written;
  for (const Failure& f : failures) {
    // With answers_tags off every row becomes cat::none, so two code-0 failures with different
    // rows both show as {0, none} and are written once.
    const Failure shown = {f.code, sphere.answers_tags ? f.index : cat::none};
    bool seen = false;
    for (const Failure& w : written) seen = seen || (w.code == shown.code && w.index == shown.index);
    if (seen) continue;
    written.push_back(shown);
    out.begin_object();
    // Code 0 is the platform's own code passed through, so it varies and no code key is written.
    if (shown.code != 0) out.signed_number("code", shown.code);
    // A row that the table does not find writes no tag.
    const ErrorTagRow* row = shown.index != cat::none ? find_error_row(shown.index) : nullptr;
    if (row != nullptr) write_text(out, "tag", row->tag);
    out.end_object();
  }
  out.end_array();
}

void write_operation(JsonText& out, const Sphere& sphere, const Operation& row) {
  const Description& d = row.description;
  out.begin_object();
  out.signed_number("code", row.code);
  write_text(out, "name", row.name);
  if (!d.names.empty()) {
    out.begin_array("names");
    for (const NamedValue& n : d.names) write_text(out, nullptr, n.name);
    out.end_array();
  }
  out.boolean("changesState", row.effect == Effect::changes_state);
  out.boolean("supervisor", d.access == Access::supervisor);
  write_fields(out, "request", d.request);
  write_fields(out, "answer", d.answer);
  write_fields(out, "failureAnswer", d.failure_answer);
  write_failures(out, sphere, failures_of(sphere, &row));
  out.end_object();
}

void write_sphere(JsonText& out, const Sphere& sphere) {
  out.begin_object();
  write_text(out, "name", sphere.name);
  write_text(out, "area", sphere.area);
  // A sphere's functions answer through a Promise, while an export without a sphere is written as
  // returning undefined.
  write_text(out, "returns", "Promise");
  out.boolean("answersTags", sphere.answers_tags);
  write_fields(out, "identity", sphere.identity);
  write_fields(out, "failureKeys", sphere.failure_fields);
  // Without a row, failures_of gives only what a request can fail with before an operation is
  // chosen.
  write_failures(out, sphere, failures_of(sphere, nullptr));
  out.begin_array("operations");
  for (const Operation& row : sphere.operations) write_operation(out, sphere, row);
  out.end_array();
  out.end_object();
}

}  // namespace

std::string describe_exports(std::span<const SphereExport> exports) {
  JsonText out;
  out.begin_object();
  out.begin_array("spheres");
  for (const SphereExport& e : exports) {
    // An export with a sphere is written whole; one without a sphere has only its name and its
    // request keys.
    if (e.sphere != nullptr) {
      write_sphere(out, *e.sphere);
      continue;
    }
    out.begin_object();
    write_text(out, "name", e.name);
    write_text(out, "returns", "undefined");
    write_fields(out, "request", e.request);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  return out.text();
}
