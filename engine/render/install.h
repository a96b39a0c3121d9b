#pragma once
// Connects the renderer to the app: the window draws the world through it each frame, and its
// GL objects go before the window closes. Call only when the app has a window (not headless).
namespace rf {

class App;
class Renderer;

/// Makes the app's renderer and fills `app.render` and a `shutdown` hook; returns the renderer
/// (owned by the app's hooks, alive until shutdown).
Renderer& InstallRenderer(App& app);

}  // namespace rf
