#include "messenger/ShownName.h"

namespace quib {

std::u16string shownName(const MessengerUser& user, const std::u16string& name) {
    if (user.nameIsOwn()) return name;
    const std::u16string address = user.address();
    if (address.empty() || address == name) return name;
    return name + u" (" + address + u")";
}

}  // namespace quib
