// The browser client: draws the server's forms and sends the user's actions back.
"use strict";
