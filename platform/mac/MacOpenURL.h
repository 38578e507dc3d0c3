// Opens an address in the user's default web browser. It does not wait for the browser and
// reports nothing; no shell is involved.
#pragma once

void MacOpenURL(const char* url);
