#pragma once
// One visitor made of several lambdas, for std::visit over the Rader Ivadev records.

namespace daxel::ui {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace daxel::ui
