#pragma once

// Client addresses as the publishing listener judges them.

#include <string>
#include <string_view>

namespace servidor {

// An IPv4 or IPv6 address in text form.
bool ehNumerico(std::string_view endereco);
// 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104.
bool ehLoopback(std::string_view endereco);

// The address in text form, whether the transport gave it as text or as
// the 4 or 16 bytes of the socket's address.
std::string textoDoEndereco(std::string_view endereco);

// What the brake counts an address as: itself for IPv4, its /64 for IPv6
// (one subscriber holds a whole /64); any other text as it is.
std::string chaveDoEndereco(std::string_view endereco);

}  // namespace servidor
