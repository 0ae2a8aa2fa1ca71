// Compile-time checks of the generated classes that the session layer builds on.
#include "Kal.Stock.pb.h"
#include "trellon.spx.pb.h"

#include <string>
#include <type_traits>

namespace {

namespace spx = com::halvanesec::trellon;
namespace kal = com::halvanesec::trellon::kal::model;

// A field named after a C++ keyword gets a trailing underscore in its accessors; its name in the
// descriptor stays "operator".
static_assert(std::is_same_v<decltype(&spx::Rzrq00183Req::operator_), const std::string &(spx::Rzrq00183Req::*)() const>);
static_assert(std::is_same_v<decltype(&spx::Rzrq00184Req::operator_), const std::string &(spx::Rzrq00184Req::*)() const>);

// Messages are plain generated messages of the full runtime (descriptors and reflection), not lite ones.
static_assert(std::is_base_of_v<google::protobuf::Message, kal::EntrustRequest>);
static_assert(std::is_base_of_v<google::protobuf::Message, spx::SpxLoginReq>);

} // namespace
