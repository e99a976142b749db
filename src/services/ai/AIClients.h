#pragma once

class AIDialogClient;
class AIQueryClient;
class AIQueryClientGUIController;
class AIRequestController;
class LLMManager;

/// The program's AI clients, one of each for the process: the model manager, the query and
/// dialog clients (each with its streaming client) and the controllers that join them to the
/// windows. Each is made at its first use (the controllers by the main window's build once an AI
/// feature is on); all are ended by the shutdown while the toolkit is still there, never by
/// static destruction:
/// the controllers first, then the clients (their openings stopped and joined, their time-out
/// threads joined, their connections closed, their event handlers gone), then the model
/// manager. GUI thread.
class AIClients {
public:
    /// The shutdown's step: ends everything made, in the order above. A use afterwards makes
    /// that one again, and it is never ended (it lives to the end of the process).
    static void end();

    static LLMManager& models();
    static AIQueryClient& queries();
    static AIDialogClient& dialogs();
    static AIRequestController& requests();
    static AIQueryClientGUIController& queryErrors();

    /// The model manager or the request controller if made (null otherwise).
    static LLMManager* modelsIfMade();
    static AIRequestController* requestsIfMade();
};
