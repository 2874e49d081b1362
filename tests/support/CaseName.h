#pragma once
// A GoogleTest case name made of a table row's readable name: anything but letters and digits
// becomes '_' (GoogleTest accepts no other characters).
#include <cctype>
#include <string>

inline std::string CaseName(std::string name)
{
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}
