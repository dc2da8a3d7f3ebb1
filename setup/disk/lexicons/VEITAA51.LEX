it_IT
