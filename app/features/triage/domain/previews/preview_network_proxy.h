#pragma once

// The proxy every preview reaches the network through: the web engine's
// pages and the media players connect only by way of the application's
// address-checking proxy (core/services/address_checking_proxy.h), which
// reaches no address of this machine or of its local network but the origin
// the user opened, checks every hop of a redirect, and goes on through the
// proxy the system names when there is one.

namespace korvel {

class AddressCheckingProxy;

// The one proxy of the previews, started on first use (UI thread). Whether
// it could listen is `isListening()`: without it, nothing is fetched.
AddressCheckingProxy& previewNetworkProxy();

}  // namespace korvel
