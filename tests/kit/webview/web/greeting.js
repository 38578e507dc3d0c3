// A module beside the page: the view must let the page read its own folder.
export const kGreeting = "hello";
