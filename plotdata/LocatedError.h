// A failure that can say where it lies: in an input file, or at a path.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace plotdata {

// Where() is shown below the message, in the words of the file ("Line 12,
// column 7: ..."), or is empty when there is nothing to point at.
class LocatedError : public std::runtime_error {
public:
    explicit LocatedError(const std::string& message, std::string where = {})
        : std::runtime_error(message), where_(std::move(where)) {}
    const std::string& Where() const { return where_; }
    void SetWhere(std::string where) { where_ = std::move(where); }

private:
    std::string where_;
};

}  // namespace plotdata
