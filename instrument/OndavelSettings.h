// Settings of the instrument that are not part of its state.
#pragma once

// The maker's product page, opened in the user's browser when the page asks for it.
inline constexpr const char* kProductPageURL = "https://www.tarnwick.com/instruments.html";
