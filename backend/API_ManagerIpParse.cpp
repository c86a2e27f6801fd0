// The IP parse of the device service's answers, apart from the rest of the client so the fuzzer
// can build it alone.
#include <stdexcept>

#include "backend/API_Manager.h"

namespace ORVETH::OV {

std::string API_Manager::ParseIpBody(const std::string& body, std::size_t dropAtEnd) {
    const std::size_t first = body.find(':');
    if (first == std::string::npos) throw std::out_of_range("the answer has no ':'");
    const std::size_t second = body.find(':', first + 1);
    const std::string segment =
        second == std::string::npos ? body.substr(first + 1) : body.substr(first + 1, second - first - 1);
    if (segment.size() < dropAtEnd + 1) throw std::out_of_range("the address part of the answer is too short");
    return segment.substr(1, segment.size() - 1 - dropAtEnd);
}

}  // namespace ORVETH::OV
